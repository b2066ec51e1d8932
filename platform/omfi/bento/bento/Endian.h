// Fixed-width numbers in either byte order, read from and written to raw bytes.
#pragma once

#include <cstdint>

namespace bento {

// Builds and splits numbers by shifting single bytes, so results don't depend on the host's byte
// order and p needs no alignment. Loads take either order, stores write the low byte first.
// Nothing checks bounds: p must have the number's full width.
inline std::uint16_t Load16(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<std::uint16_t>((p[0] << 8) | p[1])
                   : static_cast<std::uint16_t>((p[1] << 8) | p[0]);
}

inline std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) {
  // Widened before shifting, since a byte of 0x80 or more shifted by 24 overflows int.
  if (bigEndian)
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

inline std::uint64_t Load64(const std::uint8_t* p, bool bigEndian) {
  const std::uint64_t a = Load32(p, bigEndian), b = Load32(p + 4, bigEndian);
  // Little-endian 01 00 00 00 02 00 00 00 gives a = 1, b = 2 and 0x200000001.
  return bigEndian ? (a << 32) | b : (b << 32) | a;
}

inline void Store16LE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void Store32LE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void Store64LE(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace bento
