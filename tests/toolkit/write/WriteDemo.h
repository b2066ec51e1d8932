// One OMF file made with every write call the export makes: a composition with a timecode track
// and two sound tracks (clips, fillers, a dissolve, gain nests with constant and varying levels,
// pan effects with their attributes), master and file mobs with descriptors and Macintosh
// locators. Its sources are real audio: two referenced files written beside the OMF file (an
// AIFF and a WAVE file) and embedded AIFC and WAVE media of 16 and 24 bits, mono and stereo.
// The caller starts and stops the toolkit session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "omfi/OMMedia.h"
#include "omfi/OMToolkitWrite.h"

omfErr_t WriteDemoFile(const std::string& path, std::int16_t byteOrder = kByteOrderLittle);

// The demonstration's embedded media: master mob name, codec, bits, channels, frames.
struct DemoMedia {
  const char* name;
  const char* codec;
  std::int32_t bits, channels;
  std::int64_t frames;
};
extern const DemoMedia kDemoMedia[3];
// The little-endian interleaved samples of a demonstration tone (a triangle wave per channel).
std::vector<std::uint8_t> DemoTone(std::int32_t bits, std::int32_t channels, std::int64_t frames);
