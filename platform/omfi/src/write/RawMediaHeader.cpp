// AIFF, AIFC and WAVE headers: the chunk walk (bounded, every size checked against the file)
// and the summaries written into descriptors.
#include "RawMediaHeader.h"

#include <cmath>
#include <cstring>

namespace {

// Enough for any real header; a file made of millions of empty chunks is not walked to its end.
constexpr int kMaxChunks = 4096;

std::uint32_t Big32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t Big16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Little32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
std::uint16_t Little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }

void PutBig32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void PutLittle32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 80-bit extended number of an AIFF header; 0 for anything not a positive finite number.
double FromExtended(const std::uint8_t* p) {
  const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = mantissa << 8 | p[2 + i];
  if ((p[0] & 0x80) || mantissa == 0 || exponent > 64 || exponent < -64) return 0;
  return std::ldexp(static_cast<double>(mantissa), exponent - 63);
}

void ToExtended(double rate, std::uint8_t out[10]) {
  std::memset(out, 0, 10);
  if (!(rate > 0) || !std::isfinite(rate)) return;
  int exponent = 0;
  const double fraction = std::frexp(rate, &exponent);  // rate = fraction x 2^exponent, fraction in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const auto biased = static_cast<std::uint16_t>(exponent - 1 + 16383);
  out[0] = static_cast<std::uint8_t>(biased >> 8);
  out[1] = static_cast<std::uint8_t>(biased);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
}

// A whole rate as n/1, anything else to a thousandth.
bool RateOf(double rate, Rational* out) {
  if (!(rate >= 1) || rate > 1e7) return false;
  if (rate == std::floor(rate)) *out = Rational{static_cast<std::int32_t>(rate), 1};
  else *out = Rational{static_cast<std::int32_t>(std::lround(rate * 1000)), 1000};
  return true;
}

bool Plausible(const RawMediaHeader& h) {
  return h.channels >= 1 && h.channels <= 64 && h.bitsPerSample >= 1 && h.bitsPerSample <= 32;
}

}  // namespace

bool ReadRawMediaHeader(const RawByteReader& read, std::uint64_t fileSize, RawMediaHeader* header) {
  std::uint8_t form[12];
  if (fileSize < 12 || !read(0, form, 12)) return false;
  const bool wave = std::memcmp(form, "RIFF", 4) == 0 && std::memcmp(form + 8, "WAVE", 4) == 0;
  const bool aiff = std::memcmp(form, "FORM", 4) == 0 &&
                    (std::memcmp(form + 8, "AIFF", 4) == 0 || std::memcmp(form + 8, "AIFC", 4) == 0);
  if (!wave && !aiff) return false;
  RawMediaHeader h;
  h.wave = wave;
  bool format = false, data = false;
  std::uint64_t dataBytes = 0;
  std::uint64_t at = 12;
  for (int chunks = 0; chunks < kMaxChunks && at + 8 <= fileSize && !(format && data); ++chunks) {
    std::uint8_t head[8];
    if (!read(at, head, 8)) return false;
    const std::uint64_t size = wave ? Little32(head + 4) : Big32(head + 4);
    const std::uint64_t body = at + 8;
    const std::uint64_t present = fileSize - body;
    if (wave && std::memcmp(head, "fmt ", 4) == 0) {
      std::uint8_t f[16];
      if (size < 16 || present < 16 || !read(body, f, 16)) return false;
      if (Little16(f) != 1) return false;  // PCM only
      h.channels = Little16(f + 2);
      h.bitsPerSample = Little16(f + 14);
      if (!RateOf(Little32(f + 4), &h.sampleRate)) return false;
      format = true;
    } else if (!wave && std::memcmp(head, "COMM", 4) == 0) {
      std::uint8_t c[18];
      if (size < 18 || present < 18 || !read(body, c, 18)) return false;
      h.channels = Big16(c);
      h.frames = Big32(c + 2);
      h.bitsPerSample = Big16(c + 6);
      if (!RateOf(FromExtended(c + 8), &h.sampleRate)) return false;
      format = true;
    } else if (std::memcmp(head, wave ? "data" : "SSND", 4) == 0) {
      // A file cut short holds fewer samples than its chunk claims.
      dataBytes = std::min(size, present);
      data = true;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!format || !Plausible(h)) return false;
  if (wave) {
    if (!data) return false;
    h.frames = dataBytes / (std::uint64_t{h.channels} * ((h.bitsPerSample + 7u) / 8u));
  }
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
  ToExtended(sampleRate, &h[28]);
  std::memcpy(&h[38], "NONE", 4);
  h[42] = 14;
  std::memcpy(&h[43], "Not Compressed", 14);
  std::memcpy(&h[58], "SSND", 4);
  return h;
}
