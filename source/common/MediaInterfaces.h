// The abstract media interfaces of an import. The OMF reader holds a destination format and
// builds everything through them: media objects and channels first, then compositions with their
// tracks and events, and last the hand-over of the list of track lists. The destination reads the
// reader's objects back through the same interfaces, so neither side names the other's classes.
//
// The order of the virtual operations is part of the contract: implementations on both sides are
// written against it. New operations go after the last one of a class, never between.
#pragma once

#include <cstdint>
#include <string>

#include "common/IKvOmfTrackList.h"
#include "common/Lists.h"

class CKvOmfTrack;
class CKvOmfEvent;
class CProgressDlg;
struct mediaMetrics;
struct TimecodeValue;

class IMediaComposition;
class IMediaTrack;
class IMediaEvent;
class IMediaObject;
class IMediaChannel;

// The list of track lists of an import: one inner list of neutral tracks per composition.
using KvTrackLists = CTList<CTList<CKvOmfTrack*>*>;

// One file format: the reader's OMF format or the in-house destination.
class IMediaFormat {
 public:
  IMediaFormat() = default;
  IMediaFormat(const IMediaFormat&) = delete;
  IMediaFormat& operator=(const IMediaFormat&) = delete;
  virtual ~IMediaFormat() {}

  virtual std::string GetFormatText() = 0;
  // The destination composition that receives the source's tracks; the format owns it.
  virtual IMediaComposition* CreateComposition(IMediaComposition* pSource, const char* pszOmfFolder,
                                               const char* pszAssetFolder) = 0;
  // The destination media object of one master mob, or null; the source object owns it.
  virtual IMediaObject* CreateMediaObject(IMediaObject* pSource, const char* pszAssetFolder) = 0;
  virtual void Reserved() = 0;
  // Hands over the list of track lists. A format that does not take lists ignores it.
  virtual void SetTrackList(KvTrackLists* pTrackLists) { (void)pTrackLists; }
};

// One composition mob.
class IMediaComposition : public IKvOmfTrackList {
 public:
  ~IMediaComposition() override {}

  // The destination track for a source track; *ppTrack receives the neutral track made for it.
  virtual IMediaTrack* CreateTrack(IMediaTrack* pSource, CKvOmfTrack** ppTrack, std::uint32_t nDropFrame,
                                   std::uint32_t nStartOffset) = 0;
  virtual void Close() = 0;
  virtual std::string GetName() = 0;
  // Hands the composition's track list over and forgets it; null when there is none (any more).
  virtual CTList<CKvOmfTrack*>* DetachTrackList() = 0;
  virtual void SetParentObj(void* pParent) = 0;
  virtual IMediaTrack* FindTrack(const char* pszTrackName) = 0;
  virtual bool HasTrack(const char* pszTrackName) = 0;
  // Reads this composition into the destination.
  virtual void Import(IMediaComposition* pDestination, CProgressDlg* pProgress) = 0;
  // The sample rate (Hz) of the session the composition is imported into, which its clip times
  // are converted to; 0 when the source does not know it.
  virtual std::uint32_t GetSessionSampleRate() { return 0; }
};

// One sound track. Positions and lengths are in the track's edit units.
class IMediaTrack {
 public:
  IMediaTrack() = default;
  IMediaTrack(const IMediaTrack&) = delete;
  IMediaTrack& operator=(const IMediaTrack&) = delete;
  virtual ~IMediaTrack() {}

  // The neutral event for one clip, not yet on any track; null when none is made.
  virtual CKvOmfEvent* AddEvent(IMediaEvent* pEvent, IMediaChannel* pDestinationChannel, const char* pszMediaPath) = 0;
  virtual void Close() = 0;
  virtual std::string GetName() = 0;
  virtual double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator, std::uint32_t* pNominalFps) = 0;
  virtual double GetLength() = 0;
  virtual double GetStartTimecode() = 0;
};

// One source clip, in the edit units of its track.
class IMediaEvent {
 public:
  IMediaEvent() = default;
  IMediaEvent(const IMediaEvent&) = delete;
  IMediaEvent& operator=(const IMediaEvent&) = delete;
  virtual ~IMediaEvent() {}

  // The source channel whose media the clip plays, or null.
  virtual IMediaChannel* GetChannel() = 0;
  virtual double GetLength() = 0;
  virtual double GetFadeInLength() = 0;  // 0 when none
  virtual double GetFadeOutLength() = 0;
  virtual double GetStartGain() = 0;  // linear
  virtual double GetEndGain() = 0;
  virtual double GetPosition() = 0;  // start of the clip on its track
  virtual std::int32_t Reserved() = 0;
  virtual double GetSourceOffset() = 0;  // start of the clip within its media
};

// What a destination track reads of the reader's clip beyond the event's operations. The reader's
// source clips implement it next to IMediaEvent; an event without it has no overlaps, no control
// points and no locator.
class IMediaClipDetails {
 public:
  IMediaClipDetails() = default;
  IMediaClipDetails(const IMediaClipDetails&) = delete;
  IMediaClipDetails& operator=(const IMediaClipDetails&) = delete;
  virtual ~IMediaClipDetails() {}

  // Overlaps with the transitions before and after the clip, in edit units.
  virtual double GetPreviousOverlap() = 0;
  virtual double GetNextOverlap() = 0;
  virtual const CMList<varyValues>& GetGainPoints() = 0;
  virtual const CMList<varyValues>& GetPanPoints() = 0;
  // The locator text of the clip's source channel; empty when its media has none.
  virtual std::string GetLocatorText() = 0;
  // The clip's constant level, which multiplies its gain envelope; 1.0 when the file gives none.
  virtual float GetLevel() { return 1.0f; }
  // The clip's own name where the file gives it one apart from its media's (clips of one media
  // may each have a master mob of their own); empty otherwise.
  virtual std::string GetClipName() { return std::string(); }
};

// One master mob.
class IMediaObject {
 public:
  IMediaObject() = default;
  IMediaObject(const IMediaObject&) = delete;
  IMediaObject& operator=(const IMediaObject&) = delete;
  virtual ~IMediaObject() {}

  virtual std::string GetName() = 0;
  virtual double GetLength() = 0;
  virtual std::uint32_t GetNumChannels() = 0;
  virtual double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) = 0;
  virtual double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) = 0;
  virtual void SetSampleRate(std::uint32_t nRate) = 0;  // Hz
  virtual std::uint32_t GetBitsPerSample() = 0;
  // The destination channel for one source channel, carrying `nFlag`; the source channel owns it.
  virtual IMediaChannel* AddChannel(IMediaChannel* pSource, const TimecodeValue* pTimecode, std::int32_t nFlag) = 0;
  // Takes the source object's description; the number of channels, 0 when there is nothing to convert.
  virtual std::uint32_t ImportFrom() = 0;
  virtual void Close() = 0;
};

// One audio channel. Channel flag, reader side: 1 = the audio lies in an external file, 0 = it is
// embedded in the OMF file. Destination side: 1 = embedded audio to be converted into a new AIFF
// file, 0 = the audio stays in its external file. The reader passes the negation of its own flag.
class IMediaChannel {
 public:
  IMediaChannel() = default;
  IMediaChannel(const IMediaChannel&) = delete;
  IMediaChannel& operator=(const IMediaChannel&) = delete;
  virtual ~IMediaChannel() {}

  virtual double GetLength() = 0;
  virtual double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) = 0;
  virtual std::uint32_t GetBitsPerSample() = 0;
  virtual std::uint32_t GetChannelNumber() = 0;
  virtual void OpenMedia() = 0;
  virtual std::uint32_t ReadSamples(std::uint32_t nSamples, void* pBuffer) = 0;
  virtual void CloseMedia() = 0;
  virtual std::int32_t CreateMediaFile() = 0;
  // 1 when the bytes were written, 0 otherwise.
  virtual std::int32_t WriteMediaData(std::uint32_t nBytes, const void* pBuffer) = 0;
  virtual void CloseMediaFile() = 0;
  virtual std::string GetMobIDString() = 0;  // "%lu-%lu-%lu"
  virtual std::string GetName() = 0;
  virtual std::string GetTrackName() { return m_strTrackName; }
  virtual std::string GetSourceName() = 0;
  virtual void SetMetrics(const mediaMetrics* pMetricsIn) = 0;
  virtual void GetMetrics(mediaMetrics* pMetricsOut) = 0;
  virtual void SetFlag(std::int32_t nFlag) { m_nFlag = nFlag; }
  virtual std::int32_t GetFlag() { return m_nFlag; }

  // The reader hands a channel's description to its destination channel through these (UTF-8).
  std::string m_strTrackName;
  std::string m_strMobIDText;
  std::string m_strSourceNameCopy;
  std::uint32_t m_nTimecodeStart = 0;  // frames
  std::uint32_t m_nTimecodeDrop = 0;
  std::uint16_t m_nTimecodeFps = 0;
  std::string m_strMediaFolder;  // with its trailing separator
  std::int32_t m_nFlag = 0;
};
