/*
 * Finds the table of contents from the bytes at the end of a container, and makes those bytes for
 * a new one. Reading fetches up to two labels' worth of bytes and hands them to the decoder, which
 * settles the byte order first because each later field depends on it. The encoder writes one byte
 * order only and shares its 4 GB test with the code that computes the file size.
 */
#include "bento/ContainerLabel.h"

#include <cstdio>
#include <cstring>

#include "bento/ContainerErrors.h"
#include "bento/Endian.h"

namespace bento {
namespace {

std::string Hex(const std::uint8_t* p, std::size_t n) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", p[i]);
    s += buf;
  }
  return s;
}

bool Fail(LabelFailure* failure, int code, std::vector<std::string> inserts = {}) {
  if (failure) {
    failure->code = code;
    failure->inserts = std::move(inserts);
  }
  return false;
}

}  // namespace

bool DecodeContainerLabel(const std::uint8_t* p, const std::uint8_t* before, ContainerLabel* out,
                          LabelFailure* failure) {
  ContainerLabel l;
  // The major version read most significant byte first tells little-endian writers apart even
  // when they set no flags (format-1 writers never did); otherwise the flag bits decide.
  const std::uint16_t majorBE = Load16(p + 12, true);
  // Bytes 01 00 read as 256 here, so the label is taken as little-endian and its major version is
  // then loaded as 1.
  const bool little = majorBE == 1 || majorBE == 256 || majorBE == 257 || (p[8] & 1) || (p[9] & 1);
  l.bigEndian = !little;
  l.flags = Load16(p + 8, l.bigEndian);
  l.bufferSize = Load16(p + 10, l.bigEndian);
  l.major = Load16(p + 12, l.bigEndian);
  l.minor = Load16(p + 14, l.bigEndian);
  l.tocOffset = Load32(p + 16, l.bigEndian);
  l.tocSize = Load32(p + 20, l.bigEndian);
  // Version 1.1 alone has an extended label, whose 64-bit position replaces the 32-bit one. This
  // runs before the magic check, so its errors are reported first.
  if (l.major == 1 && l.minor == 1) {
    if (!before) return Fail(failure, kErrExtraLabelRead);
    if (std::memcmp(before, kExtendedLabelMagic, 8) != 0) return Fail(failure, kErrExtraMagic);
    l.extended = true;
    l.tocOffset = Load64(before + 8, l.bigEndian);
    l.tocSize = Load64(before + 16, l.bigEndian);
  }
  // A buffer size of zero or beyond the TOC is replaced: 4 units with a TOC of 3000 bytes become
  // 3000 / 1024 + 1 = 3.
  if (l.bufferSize == 0 || std::uint64_t{l.bufferSize} * 1024 > l.tocSize)
    l.bufferSize = static_cast<std::uint16_t>(l.tocSize / 1024 + 1);
  if (std::memcmp(p, kLabelMagic, 8) != 0)
    return Fail(failure, kErrBadMagic, {Hex(kLabelMagic, 8), Hex(p, 8)});
  const bool above = l.major > kHighestMajor || (l.major == kHighestMajor && l.minor > kHighestMinor);
  if (above || l.major == 0)
    return Fail(failure, kErrBadVersion, {std::to_string(kHighestMajor), std::to_string(kHighestMinor),
                                          std::to_string(l.major), std::to_string(l.minor)});
  *out = l;
  return true;
}

bool ReadContainerLabel(ByteSource& source, ContainerLabel* label, LabelFailure* failure) {
  const std::uint64_t size = source.Size();
  std::uint8_t bytes[2 * kLabelSize];
  if (size < kLabelSize || !source.ReadExactly(size - kLabelSize, bytes + kLabelSize, kLabelSize))
    return Fail(failure, kErrLabelRead);
  // Failing to get the earlier 24 bytes is no error yet; it becomes one only if the label says
  // 1.1.
  const bool haveBefore = size >= 2 * kLabelSize && source.ReadExactly(size - 2 * kLabelSize, bytes, kLabelSize);
  return DecodeContainerLabel(bytes + kLabelSize, haveBefore ? bytes : nullptr, label, failure);
}

bool NeedsExtendedLabel(std::uint64_t tocOffset, std::uint64_t tocSize) {
  // The first test keeps the subtraction from wrapping. A TOC of 16 bytes at 0xFFFFFFF0 ends at 4
  // GB and needs the extended label; one of 15 bytes does not.
  return tocSize > 0xFFFFFFFFull || tocOffset > 0xFFFFFFFFull - tocSize;
}

std::vector<std::uint8_t> EncodeContainerLabels(std::uint16_t flags, std::uint16_t bufferSize,
                                                std::uint64_t tocOffset, std::uint64_t tocSize) {
  const bool extended = NeedsExtendedLabel(tocOffset, tocSize);
  std::vector<std::uint8_t> out(extended ? 2 * kLabelSize : kLabelSize);
  std::uint8_t* e = out.data();
  if (extended) {
    std::memcpy(e, kExtendedLabelMagic, 8);
    Store64LE(e + 8, tocOffset);
    Store64LE(e + 16, tocSize);
  }
  std::uint8_t* l = out.data() + out.size() - kLabelSize;
  std::memcpy(l, kLabelMagic, 8);
  Store16LE(l + 8, flags);
  Store16LE(l + 10, bufferSize);
  Store16LE(l + 12, 1);
  Store16LE(l + 14, extended ? 1 : 0);
  Store32LE(l + 16, extended ? 0 : static_cast<std::uint32_t>(tocOffset));
  Store32LE(l + 20, extended ? 0 : static_cast<std::uint32_t>(tocSize));
  return out;
}

}  // namespace bento
