// The 24-byte label at the end of every container, and the extended label that stands before it
// when the table of contents ends beyond 4 GB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bento/ByteSource.h"

namespace bento {

inline constexpr std::size_t kLabelSize = 24;
inline constexpr std::uint8_t kLabelMagic[8] = {0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};
inline constexpr std::uint8_t kExtendedLabelMagic[8] = {0xA5, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7};
inline constexpr std::uint16_t kLabelFlagsLittleEndian = 0x0101;
inline constexpr std::uint16_t kHighestMajor = 2, kHighestMinor = 0;

struct ContainerLabel {
  bool bigEndian = false;
  std::uint16_t flags = 0;
  std::uint16_t bufferSize = 0;  // units of 1024 bytes, after the size rule
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint64_t tocOffset = 0;
  std::uint64_t tocSize = 0;
  bool extended = false;  // the TOC position came from the extended label
  std::uint64_t LabelBytes() const { return extended ? 2 * kLabelSize : kLabelSize; }
};

struct LabelFailure {
  int code = 0;
  std::vector<std::string> inserts;
};

// Reads and checks the label(s) at the end of `source`.
bool ReadContainerLabel(ByteSource& source, ContainerLabel* label, LabelFailure* failure);

// Label fields from the last 24 bytes (and the 24 before them, when present); what
// ReadContainerLabel does once the bytes are in hand.
bool DecodeContainerLabel(const std::uint8_t* label, const std::uint8_t* before, ContainerLabel* out,
                          LabelFailure* failure);

// True when a TOC at `tocOffset` of `tocSize` bytes ends beyond what the 32-bit fields can say.
bool NeedsExtendedLabel(std::uint64_t tocOffset, std::uint64_t tocSize);

// The bytes to append at the close of a created container: the extended label (when needed) and
// the label, every number least significant byte first, version 1.0 (1.1 with the extended label).
std::vector<std::uint8_t> EncodeContainerLabels(std::uint16_t flags, std::uint16_t bufferSize,
                                                std::uint64_t tocOffset, std::uint64_t tocSize);

}  // namespace bento
