// Small stand-ins for the OMF reader's objects, with every answer set by the test, so the
// destination can be driven through the media interfaces exactly as the reader drives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "common/MediaInterfaces.h"

namespace fake {

// A reader channel; like the reader's, it owns the destination channel made for it.
class Channel : public IMediaChannel {
 public:
  // A channel that was never given a destination holds null here, and deleting null does nothing.
  // Whatever a test stores in destination must come from new and must not be deleted by the test
  // as well.
  ~Channel() override { delete destination; }

  double GetLength() override { return length; }
  // Either pointer may be null and each is written on its own. The rate is taken from metrics, so
  // a test sets it there: 48000 gives 48000 over 1 and a return of 48000.0.
  double GetSampleRate(std::uint32_t* n, std::uint32_t* d) override {
    if (n) *n = metrics.nSampleRate;
    if (d) *d = 1;
    return metrics.nSampleRate;
  }
  // Answers from its own field, not from metrics.nBitsPerSample; a test that wants 24 bits seen
  // both ways sets both.
  std::uint32_t GetBitsPerSample() override { return bitsPerSample; }
  std::uint32_t GetChannelNumber() override { return 1; }
  void OpenMedia() override {}
  std::uint32_t ReadSamples(std::uint32_t, void*) override { return 0; }
  void CloseMedia() override {}
  std::int32_t CreateMediaFile() override { return 0; }
  std::int32_t WriteMediaData(std::uint32_t, const void*) override { return 0; }
  void CloseMediaFile() override {}
  std::string GetMobIDString() override { return mobID; }
  std::string GetName() override { return name; }
  std::string GetSourceName() override { return sourceName; }
  // Copies the whole struct without a null check, so the pointer must be valid.
  void SetMetrics(const mediaMetrics* m) override { metrics = *m; }
  void GetMetrics(mediaMetrics* m) override { *m = metrics; }

  double length = 0;
  std::uint32_t bitsPerSample = 16;
  mediaMetrics metrics;
  std::string mobID;
  std::string name;
  std::string sourceName;
  IMediaChannel* destination = nullptr;  // owned
};

// A reader media object; owns its channels and the destination media object made for it.
class MediaObject : public IMediaObject {
 public:
  // This body runs before the members are destroyed: the destination object goes first, then the
  // channels, each deleting its own destination channel. A destination object that also deleted
  // the channels added to it would free them twice.
  ~MediaObject() override { delete destination; }

  std::string GetName() override { return name; }
  double GetLength() override { return length; }
  // Independent of channels.size(), so a test can let the object claim 5 channels while holding 3.
  std::uint32_t GetNumChannels() override { return numChannels; }
  // A zero denominator is still written out, but the returned rate is then 0.0 instead of a
  // division by zero; 30000 over 1001 returns about 29.97.
  double GetEditRate(std::uint32_t* n, std::uint32_t* d) override {
    if (n) *n = editNum;
    if (d) *d = editDen;
    return editDen ? static_cast<double>(editNum) / editDen : 0.0;
  }
  double GetSampleRate(std::uint32_t* n, std::uint32_t* d) override {
    if (n) *n = rateNum;
    if (d) *d = rateDen;
    return rateDen ? static_cast<double>(rateNum) / rateDen : 0.0;
  }
  // Replaces the numerator only; a rateDen other than 1 stays and still divides the new rate.
  void SetSampleRate(std::uint32_t rate) override { rateNum = rate; }
  std::uint32_t GetBitsPerSample() override { return bitsPerSample; }
  IMediaChannel* AddChannel(IMediaChannel*, const TimecodeValue*, std::int32_t) override { return nullptr; }
  std::uint32_t ImportFrom() override { return 0; }
  void Close() override {}

  // Each channel is allocated on its own, so the returned reference stays valid when the vector
  // grows. numChannels is not raised here; the caller sets it where the count matters.
  Channel& NewChannel() {
    channels.push_back(std::make_unique<Channel>());
    return *channels.back();
  }

  std::string name;
  double length = 0;
  std::uint32_t numChannels = 0;
  std::uint32_t editNum = 25, editDen = 1;
  std::uint32_t rateNum = 48000, rateDen = 1;
  std::uint32_t bitsPerSample = 16;
  std::vector<std::unique_ptr<Channel>> channels;
  IMediaObject* destination = nullptr;  // owned
};

// A source track whose name and edit rate the test sets. Its lengths and timecode are always 0,
// and it accepts no events.
class Track : public IMediaTrack {
 public:
  CKvOmfEvent* AddEvent(IMediaEvent*, IMediaChannel*, const char*) override { return nullptr; }
  void Close() override {}
  std::string GetName() override { return name; }
  double GetEditRate(std::uint32_t* n, std::uint32_t* d, std::uint32_t* fps) override {
    if (n) *n = editNum;
    if (d) *d = editDen;
    // Fixed at 25 whatever editNum and editDen say, so changing the edit rate does not change this
    // answer.
    if (fps) *fps = 25;
    return editDen ? static_cast<double>(editNum) / editDen : 0.0;
  }
  double GetLength() override { return 0; }
  double GetStartTimecode() override { return 0; }

  std::string name;
  std::uint32_t editNum = 25, editDen = 1;
};

// A source clip with the details the reader's clips also carry.
class Clip : public IMediaEvent, public IMediaClipDetails {
 public:
  IMediaChannel* GetChannel() override { return channel; }
  double GetLength() override { return length; }
  double GetFadeInLength() override { return fadeIn; }
  double GetFadeOutLength() override { return fadeOut; }
  double GetStartGain() override { return startGain; }
  double GetEndGain() override { return endGain; }
  double GetPosition() override { return position; }
  std::int32_t Reserved() override { return 0; }
  double GetSourceOffset() override { return sourceOffset; }

  double GetPreviousOverlap() override { return previousOverlap; }
  double GetNextOverlap() override { return nextOverlap; }
  // Returned by reference to the clip's own list, which therefore must not be used after the clip
  // is gone.
  const CMList<varyValues>& GetGainPoints() override { return gain; }
  const CMList<varyValues>& GetPanPoints() override { return pan; }
  std::string GetLocatorText() override { return locator; }

  // The source channel, not its destination, and not owned: the media object holding the channel
  // must outlive each use of this pointer. Null stands for a clip without media.
  IMediaChannel* channel = nullptr;
  // Gains start at 1.0 and all times at 0, so a test sets only the values it is about.
  double length = 0, fadeIn = 0, fadeOut = 0, startGain = 1.0, endGain = 1.0, position = 0, sourceOffset = 0;
  double previousOverlap = 0, nextOverlap = 0;
  CMList<varyValues> gain, pan;
  std::string locator;
};

// An event that is nothing but an IMediaEvent.
class BareEvent : public IMediaEvent {
 public:
  IMediaChannel* GetChannel() override { return nullptr; }
  // The fixed length 100, position 10 and gains of 0.5 differ from a Clip's initial values, which
  // keeps the two kinds of event apart in a result.
  double GetLength() override { return 100; }
  double GetFadeInLength() override { return 0; }
  double GetFadeOutLength() override { return 0; }
  double GetStartGain() override { return 0.5; }
  double GetEndGain() override { return 0.5; }
  double GetPosition() override { return 10; }
  std::int32_t Reserved() override { return 0; }
  double GetSourceOffset() override { return 0; }
};

// A reader composition; the destination reads only its name.
class Composition : public IMediaComposition {
 public:
  // Leaves the neutral track pointer unwritten as well as returning null, so a caller must
  // initialise its own pointer.
  IMediaTrack* CreateTrack(IMediaTrack*, CKvOmfTrack**, std::uint32_t, std::uint32_t) override { return nullptr; }
  void Close() override {}
  std::string GetName() override { return name; }
  CTList<CKvOmfTrack*>* DetachTrackList() override { return nullptr; }
  void SetParentObj(void*) override {}
  IMediaTrack* FindTrack(const char*) override { return nullptr; }
  bool HasTrack(const char*) override { return false; }
  void Import(IMediaComposition*, CProgressDlg*) override {}

  std::string name;
};

}  // namespace fake
