// A media layer for the tests: it finds the embedded AIFC or WAVE image of a master-mob track in
// the OMF file and hands out its samples as the toolkit would (little-endian, interleaved frames).
// It stands in until the toolkit reads media streams itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Kelvane/omfmedia/MediaAccess.h"

class SampleMediaReader : public IMediaAccess {
 public:
  SampleMediaReader() { SetMediaAccess(this); }
  ~SampleMediaReader() override { SetMediaAccess(nullptr); }

  omfErr_t MobCountChannels(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject,
                            std::int16_t* count) override;
  omfErr_t MediaOpenForTrack(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID,
                             ToolkitMedia** media) override;
  omfErr_t MobFollowChain(ToolkitFile* file, ToolkitObject masterMob, std::uint32_t trackID, ToolkitObject* mob,
                          std::uint32_t* mobTrackID) override;
  omfErr_t MediaOpenFromFileMob(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID,
                                ToolkitMedia** media) override;
  omfErr_t MediaOpenByKind(ToolkitFile*, ToolkitObject, std::uint32_t, ToolkitObject, std::int16_t,
                           ToolkitMedia**) override {
    return kMediaLayerMissing;
  }
  omfErr_t MediaDescribeAudio(ToolkitMedia* media, Rational* rate, std::uint32_t* bits,
                              std::int16_t* channels) override;
  omfErr_t MediaCountSamples(ToolkitMedia* media, std::int64_t* count) override;
  omfErr_t MediaFetchSamples(ToolkitMedia* media, std::uint32_t count, std::uint32_t bytes, void* buffer,
                             std::uint32_t* bytesRead) override;
  omfErr_t MediaHandleClose(ToolkitMedia* media) override;

  std::uint32_t opens = 0, closes = 0;
  // Every stream is cut after this many bytes of samples (a damaged media stream).
  std::uint64_t cutAfterBytes = ~std::uint64_t{0};
  // Streams of interleaved file mobs are handed out whole, as stereo, instead of one channel a track.
  bool interleaved = false;
  // The depth every stream describes, when set (0 describes a stream that cannot be framed).
  std::optional<std::uint32_t> describedBits;
};
