/*
 * Reads and writes the headers of AIFC/AIFF and WAVE audio. Parsing picks the form from the first
 * 12 bytes, walks its chunks through a caller's read function and fills an AudioLayout, which is
 * copied to the caller only on success. Writing builds the header bytes in a vector, with sizes
 * that saturate at the same value the parsers recognise. Full headers and descriptor summaries
 * share one builder for each form, and the summaries are meant to be read back with headerOnly
 * set.
 */
#include "media/AudioHeaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bento/Endian.h"
#include "omfi/OMErrors.h"
#include "os/os_sample_swap.h"

namespace media {
namespace {

// A chunk walk stops after this many chunks: real files have a handful, and a crafted file of
// empty chunks must not make a header read take long.
constexpr int kMaxChunks = 4096;
// Other writers have been seen storing junk in the SSND offset; a larger one is taken as 0.
constexpr std::uint32_t kMaxSsndOffset = 128 * 1024;
constexpr std::int32_t kMaxChannels = 64;
// A size field of media too long for it: the writers saturate it, and the chunk then runs to
// the end of the data (how audio beyond 4 GB is kept).
constexpr std::uint64_t kSaturated = 0xFFFFFFFFu;

// Compares exactly four bytes with no terminator, so p must have four readable bytes.
bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Both parsers call this before dividing by FrameBytes(): with at least one bit and one channel
// the divisor is never zero. The largest frame is 64 channels of 4 bytes, 256 bytes.
omfErr_t CheckShape(std::int32_t channels, std::int32_t bits) {
  if (bits <= 0 || bits > 32) return OM_ERR_BADSAMPLESIZE;
  if (channels <= 0 || channels > kMaxChannels) return OM_ERR_BADCHANNELS;
  return OM_ERR_NONE;
}

Rational RateOf(double hz) {
  // Written as a negated test so that NaN is refused too. The result 0/1 stands for no usable
  // rate.
  if (!(hz > 0) || hz > 2147483647.0) return Rational{0, 1};
  const double whole = std::floor(hz);
  if (whole == hz) return Rational{static_cast<std::int32_t>(whole), 1};
  // Fractional rates keep one decimal, which is what the rates in use need.
  const double tenths = std::round(hz * 10);
  // Ten times the rate no longer fits 32 bits above about 214748364 Hz, so the fraction is dropped
  // there.
  if (tenths > 2147483647.0) return Rational{static_cast<std::int32_t>(whole), 1};
  // For example 44055.9 Hz becomes 440559/10.
  return Rational{static_cast<std::int32_t>(tenths), 10};
}

omfErr_t ParseAifc(const ReadExact& read, std::uint64_t size, bool headerOnly, AudioLayout* out) {
  AudioLayout l;
  l.codec = Codec::kAifc;
  bool comm = false, ssnd = false;
  // The first chunk follows the 12 bytes of form tag, size and form type that ParseAudioHeader has
  // already checked.
  std::uint64_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= size; ++n) {
    std::uint8_t h[8];
    if (!read(at, h, 8)) return OM_ERR_AIFC_DATA;
    const std::uint64_t chunkSize = bento::Load32(h + 4, true);
    const std::uint64_t body = at + 8;
    // The loop condition guarantees body <= size, so the subtraction cannot wrap. It gives the
    // part of the chunk that is really there.
    const std::uint64_t present = std::min(chunkSize, size - body);
    if (Tag(h, "COMM")) {
      // channels, frames, bits, rate; the compression type follows in AIFC forms.
      if (chunkSize < 18 || present < 18) return OM_ERR_AIFC_DATA;
      std::uint8_t c[22] = {};
      // An AIFF COMM chunk has 18 bytes; an AIFC one has at least 22, the last four of them the
      // compression type. With fewer than 22 the samples are taken as big-endian PCM.
      const std::size_t want = chunkSize >= 22 && present >= 22 ? 22 : 18;
      if (!read(body, c, want)) return OM_ERR_AIFC_DATA;
      // Read as signed, so a stored 0xFFFF becomes -1 and CheckShape refuses it.
      l.channels = static_cast<std::int16_t>(bento::Load16(c, true));
      l.frames = bento::Load32(c + 2, true);
      l.bits = static_cast<std::int16_t>(bento::Load16(c + 6, true));
      l.rate = RateOf(ExtendedToDouble(c + 8));
      if (want == 22) {
        // This type marks PCM stored little-endian; the other two accepted types keep the
        // big-endian default.
        if (Tag(c + 18, "sowt")) l.bigEndianSamples = false;
        else if (!Tag(c + 18, "NONE") && !Tag(c + 18, "twos")) return OM_ERR_CODEC_INVALID;
      }
      comm = true;
    } else if (Tag(h, "SSND")) {
      if (chunkSize < 8 || present < 8) {
        // With headerOnly a short SSND is passed over. MakeAifcSummary relies on this, as it
        // writes an SSND size of 0.
        if (!headerOnly) return OM_ERR_AIFC_DATA;
      } else {
        std::uint8_t s[8];
        if (!read(body, s, 8)) return OM_ERR_AIFC_DATA;
        std::uint32_t offset = bento::Load32(s, true);
        // Besides dropping junk, this keeps chunkSize - 8 - offset below from wrapping around.
        if (offset > kMaxSsndOffset || offset > chunkSize - 8) offset = 0;
        l.dataOffset = body + 8 + offset;
        const std::uint64_t rest = size > l.dataOffset ? size - l.dataOffset : 0;
        // The smaller of declared and present bytes: a chunk size of 1008 with offset 0 declares
        // 1000, but if only 600 follow, dataBytes is 600.
        l.dataBytes = chunkSize == kSaturated ? rest : std::min<std::uint64_t>(chunkSize - 8 - offset, rest);
        ssnd = true;
      }
    }
    // Chunks are padded to an even length, so a size of 5 advances by 6. The sum is 64-bit, so a
    // size near 4 GB does not wrap.
    at = body + chunkSize + (chunkSize & 1);
  }
  if (!comm) return OM_ERR_AIFC_DATA;
  if (omfErr_t e = CheckShape(l.channels, l.bits); e != OM_ERR_NONE) return e;
  // A saturated frame count is no real count, so it is worked out from the bytes present. This
  // must come after CheckShape, which rules out a zero divisor.
  if (l.frames == static_cast<std::int64_t>(kSaturated) && ssnd)
    l.frames = static_cast<std::int64_t>(l.dataBytes / static_cast<std::uint64_t>(l.FrameBytes()));
  // Media cut short keeps the frames its header counts; reads end where the data ends.
  if (!ssnd && !headerOnly) l.dataOffset = size;
  *out = l;
  return OM_ERR_NONE;
}

omfErr_t ParseWave(const ReadExact& read, std::uint64_t size, bool headerOnly, AudioLayout* out) {
  AudioLayout l;
  l.codec = Codec::kWave;
  l.bigEndianSamples = false;
  bool fmt = false, data = false;
  // The data size the header claims, kept apart from dataBytes. With 16-bit stereo, 4000 bytes
  // declared and 1000 present, frames is 1000 while dataBytes is 1000 bytes, or 250 frames.
  std::uint64_t declared = 0;
  std::uint64_t at = 12;
  for (int n = 0; n < kMaxChunks && at + 8 <= size; ++n) {
    std::uint8_t h[8];
    if (!read(at, h, 8)) return OM_ERR_WAVE_DATA;
    const std::uint64_t chunkSize = bento::Load32(h + 4, false);
    const std::uint64_t body = at + 8;
    const std::uint64_t present = std::min(chunkSize, size - body);
    if (Tag(h, "fmt ")) {
      if (chunkSize < 16 || present < 16) return OM_ERR_WAVE_DATA;
      std::uint8_t f[16];
      if (!read(body, f, 16)) return OM_ERR_WAVE_DATA;
      if (bento::Load16(f, false) != 1) return OM_ERR_CODEC_INVALID;  // PCM only
      l.channels = bento::Load16(f + 2, false);
      const std::uint32_t rate = bento::Load32(f + 4, false);
      l.rate = rate > 0 && rate <= 2147483647u ? Rational{static_cast<std::int32_t>(rate), 1} : Rational{0, 1};
      l.bits = bento::Load16(f + 14, false);
      fmt = true;
    } else if (Tag(h, "data") && !data) {
      // The first data chunk counts; later ones are stepped over like any unknown chunk.
      l.dataOffset = body;
      l.dataBytes = chunkSize == kSaturated ? size - body : present;
      declared = chunkSize == kSaturated ? l.dataBytes : chunkSize;
      data = true;
    }
    at = body + chunkSize + (chunkSize & 1);
  }
  if (!fmt) return OM_ERR_WAVE_DATA;
  if (omfErr_t e = CheckShape(l.channels, l.bits); e != OM_ERR_NONE) return e;
  if (!data) {
    if (!headerOnly) return OM_ERR_WAVE_DATA;
    // Points at the end of the source with dataBytes still 0, so a summary has no samples to read.
    l.dataOffset = size;
  }
  // WAVE stores no frame count in the chunks read here, so it comes from the declared size;
  // without a data chunk that is 0.
  l.frames = static_cast<std::int64_t>(declared / static_cast<std::uint64_t>(l.FrameBytes()));
  *out = l;
  return OM_ERR_NONE;
}

// The Put helpers shift bytes out one at a time, so the result does not depend on the byte order
// of the host.
void Put32BE(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void Put16BE(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32LE(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void Put16LE(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void PutTag(std::vector<std::uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// The cap equals kSaturated, which the parsers treat as running to the end of the data.
std::uint32_t Saturate(std::uint64_t x) { return x > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(x); }

// Samples take whole bytes: 12 bits use 2 and 24 bits use 3. The products are 64-bit, so long
// media reaches Saturate with its true size.
std::vector<std::uint8_t> Aifc(std::int32_t channels, std::int32_t bits, std::uint32_t rate, std::int64_t frames,
                               bool summary) {
  const std::uint64_t data = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) *
                             static_cast<std::uint64_t>((bits + 7) / 8);
  std::vector<std::uint8_t> h;
  // 12 bytes of form header, 46 of COMM and 16 of SSND make 74.
  h.reserve(74);
  PutTag(h, "FORM");
  // The form size leaves out its own tag and size field: 74 - 8 = 66, plus the data and its pad
  // byte. Mono 8-bit audio of 101 frames gives 66 + 101 + 1 = 168.
  Put32BE(h, summary ? 66 : Saturate(66 + data + (data & 1)));
  PutTag(h, "AIFC");
  PutTag(h, "COMM");
  // 2 for channels, 4 for frames, 2 for bits, 10 for the rate, 4 for the compression type and 16
  // for its name.
  Put32BE(h, 38);
  Put16BE(h, static_cast<std::uint32_t>(channels));
  Put32BE(h, summary ? 0 : Saturate(static_cast<std::uint64_t>(frames)));
  Put16BE(h, static_cast<std::uint32_t>(bits));
  std::uint8_t ext[10];
  DoubleToExtended(rate, ext);
  h.insert(h.end(), ext, ext + 10);
  PutTag(h, "NONE");
  static const char kName[] = "Not Compressed";
  // The name is a counted string: a length byte and 14 characters, without the C terminator. That
  // makes 15, so a zero byte follows to keep the chunk even.
  h.push_back(14);
  h.insert(h.end(), kName, kName + 14);
  h.push_back(0);
  PutTag(h, "SSND");
  // The 8 covers the offset and block size fields that follow, both zero. In a summary the size is
  // 0 yet those fields are still written; the parser reads them as one empty chunk.
  Put32BE(h, summary ? 0 : Saturate(8 + data));
  Put32BE(h, 0);
  Put32BE(h, 0);
  return h;
}

std::vector<std::uint8_t> Wave(std::int32_t channels, std::int32_t bits, std::uint32_t rate, std::int64_t frames,
                               bool summary) {
  const std::uint32_t align = static_cast<std::uint32_t>(channels * ((bits + 7) / 8));
  const std::uint64_t data = static_cast<std::uint64_t>(frames) * align;
  std::vector<std::uint8_t> h;
  h.reserve(44);
  PutTag(h, "RIFF");
  // As in Aifc, 8 bytes less than the header: 44 - 8 = 36, or 36 - 8 = 28 for a summary, which
  // ends before the data chunk.
  Put32LE(h, summary ? 28 : Saturate(36 + data + (data & 1)));
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  Put32LE(h, 16);
  Put16LE(h, 1);
  Put16LE(h, static_cast<std::uint32_t>(channels));
  Put32LE(h, rate);
  // Bytes per second: 44100 Hz in 16-bit stereo has an align of 4 and gives 176400.
  Put32LE(h, rate * align);
  Put16LE(h, align);
  Put16LE(h, static_cast<std::uint32_t>(bits));
  if (summary) return h;
  PutTag(h, "data");
  Put32LE(h, Saturate(data));
  return h;
}

}  // namespace

omfErr_t ParseAudioHeader(const ReadExact& read, std::uint64_t size, bool headerOnly, AudioLayout* out) {
  std::uint8_t head[12];
  if (size < 12 || !read(0, head, 12)) return OM_ERR_CODEC_INVALID;
  if (Tag(head, "FORM") && (Tag(head + 8, "AIFC") || Tag(head + 8, "AIFF")))
    return ParseAifc(read, size, headerOnly, out);
  if (Tag(head, "RIFF") && Tag(head + 8, "WAVE")) return ParseWave(read, size, headerOnly, out);
  return OM_ERR_CODEC_INVALID;
}

omfErr_t ParseAudioHeader(const std::vector<std::uint8_t>& bytes, bool headerOnly, AudioLayout* out) {
  return ParseAudioHeader(
      [&bytes](std::uint64_t offset, void* data, std::size_t size) {
        // Comparing against the remainder avoids offset + size, which could overflow; the first
        // test keeps the subtraction from wrapping.
        if (offset > bytes.size() || size > bytes.size() - offset) return false;
        std::memcpy(data, bytes.data() + offset, size);
        return true;
      },
      bytes.size(), headerOnly, out);
}

std::vector<std::uint8_t> MakeAifcHeader(std::int32_t channels, std::int32_t bits, std::uint32_t rate,
                                         std::int64_t frames) {
  return Aifc(channels, bits, rate, frames, false);
}
std::vector<std::uint8_t> MakeWaveHeader(std::int32_t channels, std::int32_t bits, std::uint32_t rate,
                                         std::int64_t frames) {
  return Wave(channels, bits, rate, frames, false);
}
std::vector<std::uint8_t> MakeAifcSummary(std::int32_t channels, std::int32_t bits, std::uint32_t rate) {
  return Aifc(channels, bits, rate, 0, true);
}
std::vector<std::uint8_t> MakeWaveSummary(std::int32_t channels, std::int32_t bits, std::uint32_t rate) {
  return Wave(channels, bits, rate, 0, true);
}

double ExtendedToDouble(const std::uint8_t b[10]) {
  const int exponent = ((b[0] & 0x7F) << 8) | b[1];
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | b[2 + i];
  if (exponent == 0 && mantissa == 0) return 0.0;
  if (exponent == 0x7FFF) return 0.0;  // infinities and NaNs are no rate
  // The 64-bit mantissa carries its integer bit, so 63 is taken off along with the bias of 16383.
  // For 44100 the exponent is 16398 and the mantissa 44100 * 2^48, scaled by 2^-48.
  const double v = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (b[0] & 0x80) ? -v : v;
}

void DoubleToExtended(double value, std::uint8_t b[10]) {
  std::memset(b, 0, 10);
  // Zero, negative values and NaN leave ten zero bytes, which ExtendedToDouble reads back as 0.
  if (!(value > 0)) return;
  int exp2 = 0;
  const double frac = std::frexp(value, &exp2);  // value = frac * 2^exp2, frac in [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 64));
  // frexp gives a fraction from 0.5 up to 1, the format counts from 1 up to 2, hence the -1. For
  // 44100 exp2 is 16, so the exponent is 16398, bytes 40 0E in hex.
  const int exponent = exp2 - 1 + 16383;
  b[0] = static_cast<std::uint8_t>((exponent >> 8) & 0x7F);
  b[1] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
}

// The length is in bytes. Single-byte samples have no order to change, and an incomplete sample at
// the end is left alone: 10 bytes of 4-byte samples swap two and leave 2 bytes.
void SwapSamples(std::uint8_t* data, std::uint64_t bytes, std::int32_t bytesPerSample) {
  if (bytesPerSample < 2) return;
  if (bytesPerSample == 2) return os::SwapSamples16(data, static_cast<std::size_t>(bytes / 2));
  if (bytesPerSample == 3) return os::SwapSamples24(data, static_cast<std::size_t>(bytes / 3));
  const auto step = static_cast<std::uint64_t>(bytesPerSample);
  for (std::uint64_t i = 0; i + step <= bytes; i += step) std::reverse(data + i, data + i + step);
}

}  // namespace media
