// Encoding the table of contents as format-1 records (24 bytes each, least significant byte
// first), the format that goes with the version 1.0 label this library writes.
#pragma once

#include <cstdint>
#include <vector>

#include "bento/TocModel.h"

namespace bento {

inline constexpr std::size_t kTocRecordSize = 24;
// Longest segment one record carries; longer segments take several records.
inline constexpr std::uint64_t kMaxRecordLength = 0xFFFFFFFFull;
// Offsets beyond this do not fit the 32 + 8 bits a record has for them.
inline constexpr std::uint64_t kMaxRecordOffset = (std::uint64_t{1} << 40) - 1;

// Number of records a segment takes.
inline std::uint64_t RecordsFor(const Segment& s) {
  if (s.immediate || s.length == 0) return 1;
  return (s.length + kMaxRecordLength - 1) / kMaxRecordLength;
}

// Appends the records of one segment to `out`; `last` says whether it ends its value.
// False when an ID or offset cannot be coded.
bool AppendRecords(ObjectId object, PropertyId property, TypeId type, const Segment& s, bool last,
                   std::vector<std::uint8_t>* out);

// One record for a range that must stay whole (the TOC object's own ranges): bits 32..39 of the
// length ride in the top byte of the type field.
bool AppendRangeRecord(ObjectId object, PropertyId property, TypeId type, std::uint64_t offset,
                       std::uint64_t length, std::vector<std::uint8_t>* out);

}  // namespace bento
