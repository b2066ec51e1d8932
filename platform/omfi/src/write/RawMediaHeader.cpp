// What a descriptor takes from an AIFF, AIFC or WAVE header, and the summaries written into
// descriptors.
#include "RawMediaHeader.h"

#include <cmath>
#include <cstring>

#include "media/AudioHeaders.h"
#include "omfi/OMErrors.h"

namespace {

void PutBig32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutLittle32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool ReadRawMediaHeader(const RawByteReader& read, std::uint64_t fileSize, RawMediaHeader* header) {
  media::AudioLayout layout;
  if (media::ParseAudioHeader(read, fileSize, false, &layout) != OM_ERR_NONE) return false;
  // The header parser takes an unreadable rate as 0/1; a descriptor needs a positive one.
  if (layout.rate.numerator <= 0 || layout.rate.denominator <= 0) return false;
  RawMediaHeader h;
  h.wave = layout.codec == media::Codec::kWave;
  h.channels = static_cast<std::uint16_t>(layout.channels);
  h.bitsPerSample = static_cast<std::uint16_t>(layout.bits);
  h.sampleRate = layout.rate;
  // A WAVE file cut short holds the frames present; an AIFF header counts its own.
  h.frames = h.wave ? layout.dataBytes / static_cast<std::uint64_t>(layout.FrameBytes())
                    : static_cast<std::uint64_t>(layout.frames);
  *header = h;
  return true;
}

std::vector<std::uint8_t> MediaSummary(bool wave, double sampleRate, std::uint16_t channels, std::uint16_t bits) {
  const std::uint32_t bytes = (bits + 7u) / 8u;
  if (wave) {
    std::vector<std::uint8_t> h(36, 0);
    const auto rate = static_cast<std::uint32_t>(std::lround(sampleRate));
    std::memcpy(&h[0], "RIFF", 4);
    PutLittle32(&h[4], 28);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLittle32(&h[16], 16);
    h[20] = 1;  // PCM
    h[22] = static_cast<std::uint8_t>(channels);
    h[23] = static_cast<std::uint8_t>(channels >> 8);
    PutLittle32(&h[24], rate);
    PutLittle32(&h[28], rate * channels * bytes);
    h[32] = static_cast<std::uint8_t>(channels * bytes);
    h[33] = static_cast<std::uint8_t>((channels * bytes) >> 8);
    h[34] = static_cast<std::uint8_t>(bits);
    h[35] = static_cast<std::uint8_t>(bits >> 8);
    return h;
  }
  std::vector<std::uint8_t> h(74, 0);
  std::memcpy(&h[0], "FORM", 4);
  PutBig32(&h[4], 66);
  std::memcpy(&h[8], "AIFCCOMM", 8);
  PutBig32(&h[16], 38);
  h[20] = static_cast<std::uint8_t>(channels >> 8);
  h[21] = static_cast<std::uint8_t>(channels);
  // The frame count stays 0: a summary describes the format, the descriptor's length the media.
  h[26] = static_cast<std::uint8_t>(bits >> 8);
  h[27] = static_cast<std::uint8_t>(bits);
  if (std::isfinite(sampleRate)) media::DoubleToExtended(sampleRate, &h[28]);
  std::memcpy(&h[38], "NONE", 4);
  h[42] = 14;
  std::memcpy(&h[43], "Not Compressed", 14);
  std::memcpy(&h[58], "SSND", 4);
  return h;
}
