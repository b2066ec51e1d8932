// The headers of AIFC/AIFF and WAVE audio files: reading them from any byte source with every
// size checked, and making the headers the codecs write.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "omfi/OMTypes.h"

namespace media {

enum class Codec { kAifc, kWave };

struct AudioLayout {
  Codec codec = Codec::kAifc;
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  Rational rate{0, 1};           // integral rates as n/1
  std::int64_t frames = 0;       // as the header says
  std::uint64_t dataOffset = 0;  // first sample byte
  std::uint64_t dataBytes = 0;   // sample bytes actually present behind dataOffset
  bool bigEndianSamples = true;

  std::int32_t BytesPerSample() const { return (bits + 7) / 8; }
  std::int32_t FrameBytes() const { return BytesPerSample() * channels; }
};

// Exact read of `size` bytes at `offset`; false when they are not all there.
using ReadExact = std::function<bool(std::uint64_t offset, void* data, std::size_t size)>;

// Parses the header of an audio file of `size` bytes. A header without sample data (a
// descriptor summary) is accepted when `headerOnly`; otherwise the sample data must hold every
// frame the header counts. Results: 0, 108 (AIFC) or 109 (WAVE) for a damaged or unsupported
// header, 92 for a sample size outside 1 to 32 bits, 93 for no channels, 94 for cut sample data.
omfErr_t ParseAudioHeader(const ReadExact& read, std::uint64_t size, bool headerOnly, AudioLayout* out);
omfErr_t ParseAudioHeader(const std::vector<std::uint8_t>& bytes, bool headerOnly, AudioLayout* out);

// The header the codecs write in front of `frames` frames: AIFC 74 bytes (FORM/AIFC, COMM,
// SSND), WAVE 44 bytes (RIFF/WAVE, fmt, data). Sizes that do not fit the 32-bit fields saturate.
std::vector<std::uint8_t> MakeAifcHeader(std::int32_t channels, std::int32_t bits, std::uint32_t rate,
                                         std::int64_t frames);
std::vector<std::uint8_t> MakeWaveHeader(std::int32_t channels, std::int32_t bits, std::uint32_t rate,
                                         std::int64_t frames);
// The descriptor summaries: the header without sample data (AIFC 74 bytes counting 0 frames,
// WAVE the 36 bytes up to the data chunk).
std::vector<std::uint8_t> MakeAifcSummary(std::int32_t channels, std::int32_t bits, std::uint32_t rate);
std::vector<std::uint8_t> MakeWaveSummary(std::int32_t channels, std::int32_t bits, std::uint32_t rate);

// 80-bit IEEE extended numbers of the AIFC COMM chunk.
double ExtendedToDouble(const std::uint8_t bytes[10]);
void DoubleToExtended(double value, std::uint8_t bytes[10]);

// Turns `frames` packed samples in place between big- and little-endian order.
void SwapSamples(std::uint8_t* data, std::uint64_t bytes, std::int32_t bytesPerSample);

}  // namespace media
