/*
 * Loads a whole AIFF or AIFC file into memory and turns its sound data into signed integers. One
 * pass over the chunks notes the format and where the samples lie, and decoding starts only after
 * it, so the two chunks may come in either order.
 */
#include "support/AiffSamples.h"

#include "support/TempDir.h"

namespace {

// The caller must make sure the bytes exist; at most four fit the result. The bytes 01 00 give
// 256.
std::uint32_t Be(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

std::optional<AiffSamples> ReadAiffSamples(const std::string& path) {
  const std::string b = ReadWholeFile(path);
  if (b.size() < 12 || b.compare(0, 4, "FORM") != 0) return std::nullopt;
  const bool aifc = b.compare(8, 4, "AIFC") == 0;
  if (!aifc && b.compare(8, 4, "AIFF") != 0) return std::nullopt;
  AiffSamples out;
  std::uint32_t frames = 0;
  bool littleEndian = false;
  std::size_t data = 0, dataSize = 0;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::size_t size = Be(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (body + size > b.size()) return std::nullopt;
    if (id == "COMM" && size >= 18) {
      out.channels = static_cast<std::int32_t>(Be(b, body, 2));
      frames = Be(b, body + 2, 4);
      out.bits = static_cast<std::int32_t>(Be(b, body + 6, 2));
      if (aifc && size >= 22) {
        const std::string codec = b.substr(body + 18, 4);
        if (codec == "sowt") littleEndian = true;
        else if (codec != "NONE") return std::nullopt;
      }
    } else if (id == "SSND" && size >= 8) {
      data = body + 8 + Be(b, body, 4);
      dataSize = size - 8;
    }
    // Chunks are padded to an even length that the size field leaves out: a size of 5 advances by
    // 8 + 5 + 1 = 14.
    at = body + size + (size & 1);
  }
  // Data position 0 means no sound chunk was found, since a found one puts it at 28 or later.
  if (out.channels <= 0 || (out.bits != 8 && out.bits != 16 && out.bits != 24) || data == 0) return std::nullopt;
  const std::size_t width = static_cast<std::size_t>(out.bits / 8);
  const std::size_t count = std::size_t{frames} * static_cast<std::size_t>(out.channels);
  if (count * width > dataSize) return std::nullopt;
  out.samples.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) {
      // Little-endian samples are read from their last byte to their first, so the shift below
      // builds the same number for both orders.
      const std::size_t byte = littleEndian ? data + i * width + (width - 1 - k) : data + i * width + k;
      v = (v << 8) | static_cast<unsigned char>(b[byte]);
    }
    // Flipping the sign bit and subtracting its weight extends the sign: for 8 bits, 0xFF becomes
    // 127 - 128 = -1 and 0x80 becomes 0 - 128 = -128.
    const std::uint32_t sign = 1u << (out.bits - 1);
    out.samples.push_back(static_cast<std::int32_t>(v ^ sign) - static_cast<std::int32_t>(sign));
  }
  return out;
}
