/*
 * Encodes value segments as TOC records appended to a byte vector. AppendRecords splits a segment
 * too long for one record and chains the pieces with the continued flag, while AppendRangeRecord
 * widens the length field instead; both lay out their bytes through Record.
 */
#include "bento/TocWriter.h"

#include "bento/Endian.h"

namespace bento {
namespace {

void Record(ObjectId object, std::uint32_t property, std::uint32_t type, std::uint32_t field, std::uint32_t length,
            std::uint16_t flags, std::vector<std::uint8_t>* out) {
  std::uint8_t r[kTocRecordSize];
  Store32LE(r, object);
  Store32LE(r + 4, property);
  Store32LE(r + 8, type);
  Store32LE(r + 12, field);
  Store32LE(r + 16, length);
  Store16LE(r + 20, 1);  // generation
  Store16LE(r + 22, flags);
  out->insert(out->end(), r, r + kTocRecordSize);
}

}  // namespace

bool AppendRecords(ObjectId object, PropertyId property, TypeId type, const Segment& s, bool last,
                   std::vector<std::uint8_t>* out) {
  if (property > 0x00FFFFFF || type > 0x00FFFFFF) return false;
  constexpr std::uint16_t kImmediate = 1, kContinued = 2;
  if (s.immediate) {
    // The data bytes sit in the low half of offset, first byte lowest, so storing it least
    // significant byte first puts them back in order.
    Record(object, property, type, static_cast<std::uint32_t>(s.offset), static_cast<std::uint32_t>(s.length),
           static_cast<std::uint16_t>(kImmediate | (last ? 0 : kContinued)), out);
    return true;
  }
  std::uint64_t offset = s.offset, left = s.length;
  // Runs once even for length 0, which still takes a record. A length of 0x100000000 gives
  // 0xFFFFFFFF bytes flagged continued, then 1 byte. After a false return, out may hold earlier
  // pieces.
  do {
    const std::uint64_t n = left < kMaxRecordLength ? left : kMaxRecordLength;
    if (offset > kMaxRecordOffset) return false;
    const bool final = last && n == left;
    // Bits 32..39 of the offset ride in the top byte of the property field.
    const std::uint32_t high = static_cast<std::uint32_t>(offset >> 32) << 24;
    Record(object, property | high, type, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(n),
           final ? 0 : kContinued, out);
    offset += n;
    left -= n;
  } while (left > 0);
  return true;
}

bool AppendRangeRecord(ObjectId object, PropertyId property, TypeId type, std::uint64_t offset,
                       std::uint64_t length, std::vector<std::uint8_t>* out) {
  if (offset > kMaxRecordOffset || length > kMaxRecordOffset) return false;
  // A length of 0x140000000 puts 0x01 in the type's top byte and 0x40000000 in the length field.
  Record(object, property | static_cast<std::uint32_t>(offset >> 32) << 24,
         type | static_cast<std::uint32_t>(length >> 32) << 24, static_cast<std::uint32_t>(offset),
         static_cast<std::uint32_t>(length), 0, out);
  return true;
}

}  // namespace bento
