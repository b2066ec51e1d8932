// The media calls of the toolkit that the media engine makes, gathered behind one interface so
// that tests can stand in a media layer of their own (damaged streams, odd depths). Results follow the toolkit's rules: 0 is
// success and outputs are written only on success.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "omfi/OMToolkit.h"

struct ToolkitMedia;

class IMediaAccess {
 public:
  virtual ~IMediaAccess() {}
  virtual omfErr_t MobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID,
                                    ToolkitObject soundKind, std::int16_t* count) = 0;
  virtual omfErr_t MediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                                     ToolkitMedia** media) = 0;
  virtual omfErr_t MobFollowChain(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                                  ToolkitObject* resolvedMob, std::uint32_t* resolvedTrackID) = 0;
  virtual omfErr_t MediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID,
                                        ToolkitMedia** media) = 0;
  virtual omfErr_t MediaOpenByKind(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID,
                                   ToolkitObject datakind, std::int16_t openParameter, ToolkitMedia** media) = 0;
  virtual omfErr_t MediaDescribeAudio(ToolkitMedia* media, Rational* sampleRate, std::uint32_t* bitsPerSample,
                                      std::int16_t* channels) = 0;
  virtual omfErr_t MediaCountSamples(ToolkitMedia* media, std::int64_t* count) = 0;
  // Interleaved frames of little-endian samples; `bytes` is the room in the buffer.
  virtual omfErr_t MediaFetchSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes, void* buffer,
                                     std::uint32_t* bytesRead) = 0;
  virtual omfErr_t MediaHandleClose(ToolkitMedia* media) = 0;
  // The same frames with the samples in the order the media stores them; `*bigEndian` says which.
  // A stand-in that does not serve it hands out its little-endian fetch.
  virtual omfErr_t MediaFetchStoredSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes, void* buffer,
                                           std::uint32_t* bytesRead, bool* bigEndian);

  // Whether the stream's samples are stored as WAVE stores them (8-bit samples unsigned).
  virtual bool MediaIsWave(ToolkitMedia* media);

  // The source mob's media descriptor (2.x MediaDescription, 1.x PhysicalMedia).
  virtual omfErr_t MobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor);
  virtual std::int32_t MobCountLocators(ToolkitFile* file, ToolkitObject mob);
  // Locator `index` (from 0) of the mob's descriptor: its four-character kind and its path text.
  virtual omfErr_t LocatorDescribe(ToolkitFile* file, ToolkitObject mob, std::int32_t index, char kind[5],
                                   std::string* path);
};

// The media access in force (never null): the installed one, or the toolkit's.
IMediaAccess& MediaAccess();
// Installs a stand-in; null goes back to the toolkit's. Not owned.
void SetMediaAccess(IMediaAccess* access);

// What a stand-in answers for a call it does not serve.
inline constexpr omfErr_t kMediaLayerMissing = OM_ERR_BADOPEN;

// One open media stream, shared by the channels of one master-mob track. It is closed exactly
// once, by whichever channel ends it first; the others then find it closed and read nothing.
class SharedMedia {
 public:
  explicit SharedMedia(ToolkitMedia* media) : m_media(media) {}
  ~SharedMedia();
  SharedMedia(const SharedMedia&) = delete;
  SharedMedia& operator=(const SharedMedia&) = delete;
  ToolkitMedia* get() const { return m_media; }
  // Closes the stream if it is still open; the toolkit's result (0 when it was closed already).
  omfErr_t Close();

 private:
  ToolkitMedia* m_media;
};
using MediaHandle = std::shared_ptr<SharedMedia>;
