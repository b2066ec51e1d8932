// Builds AIFF and AIFC files byte by byte, so tests can state exactly what a header holds.
#pragma once

#include <cstdint>
#include <string>

namespace aif {

inline std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string Be16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// 44100, 48000 and 96000 Hz as 80-bit extended numbers.
inline std::string Rate(std::uint32_t hz) {
  int exponent = 16383 + 31;
  std::uint32_t mantissa = hz;
  while (!(mantissa & 0x80000000u)) {
    mantissa <<= 1;
    --exponent;
  }
  return Be16(static_cast<std::uint16_t>(exponent)) + Be32(mantissa) + Be32(0);
}

// A chunk with its real size, or with `declared` in the size field; odd bodies get their pad byte.
inline std::string Chunk(const std::string& id, const std::string& body, std::int64_t declared = -1) {
  std::uint32_t size = declared < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(declared);
  std::string out = id + Be32(size) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

inline std::string CommBody(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, std::uint32_t hz) {
  return Be16(channels) + Be32(frames) + Be16(bits) + Rate(hz);
}
inline std::string Comm(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, std::uint32_t hz) {
  return Chunk("COMM", CommBody(channels, frames, bits, hz));
}
inline std::string CommAifc(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits, std::uint32_t hz,
                            const std::string& type = "NONE") {
  return Chunk("COMM", CommBody(channels, frames, bits, hz) + type + std::string("\x0Eno compression\0", 16));
}
inline std::string Ssnd(const std::string& samples, std::uint32_t offset = 0) {
  return Chunk("SSND", Be32(offset) + Be32(0) + std::string(offset, '\0') + samples);
}
inline std::string Form(const std::string& type, const std::string& chunks) {
  return "FORM" + Be32(static_cast<std::uint32_t>(chunks.size() + 4)) + type + chunks;
}

}  // namespace aif
