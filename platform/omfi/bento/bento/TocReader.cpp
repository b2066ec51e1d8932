/*
 * Turns raw table-of-contents bytes into the objects, values and segments of a TocModel. Feed
 * hands each chunk to Format1 or Format2, and both reduce their input to two steps: Open starts a
 * value, AddSegment gives it data. The current triple, value and continuation flag stay in the
 * Decoder between chunks, so chunks must come in order, each with its offset in the TOC. Finish
 * must follow the last one to catch a segment chain still open. A failure fills in the TocFailure
 * and returns false; what the model already took stays there.
 */
#include "bento/TocReader.h"

#include <memory>

#include "bento/ContainerErrors.h"
#include "bento/Endian.h"

namespace bento {
namespace {

// Format-2 entry codes.
enum : std::uint8_t {
  kNewObject = 1, kNewProperty = 2, kNewType = 3, kExplicitGen = 4,
  kOffset4Len4 = 5, kContdOffset4Len4 = 6, kOffset8Len4 = 7, kContdOffset8Len4 = 8,
  kImmediate0 = 9, kImmediate4 = 13, kContdImmediate4 = 14, kReferenceListId = 15,
  kEndOfBuffer = 24, kOffset8Len8 = 25, kContdOffset8Len8 = 26, kNop = 0xFF,
};

std::string Num(std::uint64_t v) { return std::to_string(v); }

class Decoder {
 public:
  Decoder(const TocLayout& layout, TocModel* model, TocFailure* failure)
      : m_layout(layout), m_model(model), m_failure(failure) {}

  bool Fail(int code, std::vector<std::string> inserts) {
    m_failure->code = code;
    m_failure->inserts = std::move(inserts);
    return false;
  }

  // A new value (or more segments of an existing one) for the triple.
  bool Open(std::uint64_t at, ObjectId object, PropertyId property, TypeId type) {
    // The last segment promised more data. m_objectId has not moved on yet, so the message names
    // the object whose chain is open.
    if (m_continued) return Fail(kErrSegmentChain, {Num(m_objectId)});
    if (object == 0) return Fail(kErrTocSyntax, {Num(at), "object ID 0"});
    if (object != m_objectId || m_object == kNone) m_object = m_model->ObjectFor(object);
    m_objectId = object;
    m_property = property;
    m_type = type;
    m_value = m_model->AddValue(m_object, property, type);
    if (m_value == kNone) return Fail(kErrTooLarge, {});
    return true;
  }

  bool AddSegment(std::uint64_t at, const Segment& s, bool continued) {
    if (m_value == kNone) return Fail(kErrTocSyntax, {Num(at), "value data before any object"});
    // Subtracting instead of adding keeps the test from overflowing: with fileSize 1000 and offset
    // 900, length 100 passes and 101 fails. Immediate segments skip it, since their offset holds
    // data, not a position.
    if (!s.immediate && (s.offset > m_layout.fileSize || s.length > m_layout.fileSize - s.offset))
      return Fail(kErrEntryOutside, {Num(m_objectId)});
    if (!m_model->AddSegment(m_value, s)) return Fail(kErrValueTooLarge, {Num(m_objectId)});
    m_continued = continued;
    return true;
  }

  bool Finish() {
    if (m_continued) return Fail(kErrSegmentChain, {Num(m_objectId)});
    return true;
  }

  bool Format1(const std::uint8_t* toc, std::size_t size, std::uint64_t base) {
    if (size % 24 != 0) return Fail(kErrTocSyntax, {Num(base + size - size % 24), "partial record"});
    const bool be = m_layout.bigEndian;
    for (std::size_t i = 0; i < size; i += 24) {
      const std::uint64_t at = base + i;
      const std::uint8_t* r = toc + i;
      const ObjectId object = Load32(r, be);
      const std::uint32_t rawProperty = Load32(r + 4, be), rawType = Load32(r + 8, be);
      const PropertyId property = rawProperty & 0x00FFFFFF;
      const TypeId type = rawType & 0x00FFFFFF;
      const std::uint32_t length = Load32(r + 16, be);
      const std::uint16_t flags = Load16(r + 22, be);
      // Successive records with the same triple extend one value, with or without the continued
      // flag; a different triple goes through Open, which refuses it while a chain is open.
      const bool same = m_value != kNone && object == m_objectId && property == m_property && type == m_type;
      if (!same && !Open(at, object, property, type)) return false;
      Segment s;
      // The field at byte 12 holds four bytes, so a flagged record with a greater length is read
      // as a file range.
      s.immediate = (flags & 1) && length <= 4;
      if (s.immediate) {
        std::uint8_t bytes[8] = {r[12], r[13], r[14], r[15], 0, 0, 0, 0};
        // Read least significant byte first whatever the file's order, so that the first data byte
        // lands in the lowest byte of offset.
        s.offset = Load64(bytes, false);
        s.length = length;
      } else {
        // Writers for 40-bit file systems keep bits 32..39 in the top bytes of the two ID fields.
        s.offset = (std::uint64_t{rawProperty >> 24} << 32) | Load32(r + 12, be);
        // A raw type of 0x01000005 with length 0x10 means type 5 and 0x100000010 bytes.
        s.length = (std::uint64_t{rawType >> 24} << 32) | length;
      }
      if (!AddSegment(at, s, (flags & 2) != 0)) return false;
    }
    return true;
  }

  // One chunk of whole blocks (the last may be short), starting `base` bytes into the TOC.
  bool Format2(const std::uint8_t* toc, std::size_t size, std::uint64_t base) {
    const bool be = m_layout.bigEndian;
    const std::uint64_t block = m_layout.blockBytes ? m_layout.blockBytes : 1024;
    bool& afterHeader = m_afterHeader;
    std::size_t i = 0;
    while (i < size) {
      const std::uint64_t at = base + i;
      const std::uint8_t code = toc[i];
      if (code == kNop) {
        ++i;
        continue;
      }
      if (code == kEndOfBuffer) {
        // The next block start is counted from the beginning of the TOC, then turned back into a
        // chunk index: a code at 1000 with 1024-byte blocks continues at 1024. In a short last
        // block the jump stops at size.
        const std::uint64_t next = (at / block + 1) * block - base;
        i = next > size ? size : static_cast<std::size_t>(next);
        continue;
      }
      std::size_t data;
      // Counts the bytes after the code. The unnamed codes 10 to 12 are immediates of 1 to 3
      // bytes, yet occupy four like kImmediate4.
      switch (code) {
        case kNewObject: case kOffset8Len4: case kContdOffset8Len4: data = 12; break;
        case kNewProperty: case kOffset4Len4: case kContdOffset4Len4: data = 8; break;
        case kOffset8Len8: case kContdOffset8Len8: data = 16; break;
        case kImmediate0: data = 0; break;
        case kNewType: case kExplicitGen: case 10: case 11: case 12: case kImmediate4:
        case kContdImmediate4: case kReferenceListId: data = 4; break;
        default: return Fail(kErrTocSyntax, {Num(at), "code " + Num(code)});
      }
      if (data > size - i - 1) return Fail(kErrTocSyntax, {Num(at), "entry cut off"});
      // Writers never split an entry over two blocks; readers that go block by block rely on it.
      if (at / block != (at + data) / block) return Fail(kErrTocSyntax, {Num(at), "entry across a block boundary"});
      const std::uint8_t* d = toc + i + 1;
      const bool header = code == kNewObject || code == kNewProperty || code == kNewType;
      switch (code) {
        case kNewObject:
          if (!Open(at, Load32(d, be), Load32(d + 4, be), Load32(d + 8, be))) return false;
          break;
        case kNewProperty:
          if (m_object == kNone) return Fail(kErrTocSyntax, {Num(at), "property before any object"});
          if (!Open(at, m_objectId, Load32(d, be), Load32(d + 4, be))) return false;
          break;
        case kNewType:
          if (m_object == kNone) return Fail(kErrTocSyntax, {Num(at), "type before any object"});
          if (!Open(at, m_objectId, m_property, Load32(d, be))) return false;
          break;
        case kExplicitGen:
          break;
        case kReferenceListId:
          // The flag is set only after a successful Open, so m_value is valid below.
          if (!afterHeader) return Fail(kErrTocSyntax, {Num(at), "reference list not after a header"});
          m_model->SetReferenceList(m_value, Load32(d, be));
          break;
        default: {
          Segment s;
          bool continued = false;
          if (code >= kImmediate0 && code <= kContdImmediate4) {
            s.immediate = true;
            // Code 11 gives 11 - 9 = 2 bytes; the continued form has 4.
            s.length = code == kContdImmediate4 ? 4 : code - kImmediate0;
            std::uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (std::size_t i = 0; i < data; ++i) bytes[i] = d[i];
            s.offset = Load64(bytes, false);
            continued = code == kContdImmediate4;
          } else if (code == kOffset4Len4 || code == kContdOffset4Len4) {
            s.offset = Load32(d, be);
            s.length = Load32(d + 4, be);
            continued = code == kContdOffset4Len4;
          } else {
            // Eight-byte numbers are two words, the more significant one first.
            s.offset = (std::uint64_t{Load32(d, be)} << 32) | Load32(d + 4, be);
            s.length = code == kOffset8Len8 || code == kContdOffset8Len8
                           ? (std::uint64_t{Load32(d + 8, be)} << 32) | Load32(d + 12, be)
                           : Load32(d + 8, be);
            continued = code == kContdOffset8Len4 || code == kContdOffset8Len8;
          }
          if (!AddSegment(at, s, continued)) return false;
        }
      }
      // No-ops and end-of-buffer codes never get here, so they leave the flag as it was; segment
      // data clears it.
      afterHeader = header || (afterHeader && (code == kExplicitGen || code == kReferenceListId));
      i += 1 + data;
    }
    return true;
  }

 private:
  const TocLayout& m_layout;
  TocModel* m_model;
  TocFailure* m_failure;
  std::uint32_t m_object = kNone;
  // kNone until Open has added a value; AddSegment refuses data before that.
  std::uint32_t m_value = kNone;
  ObjectId m_objectId = 0;
  PropertyId m_property = 0;
  TypeId m_type = 0;
  bool m_continued = false;
  bool m_afterHeader = false;
};

}  // namespace

// Lets the header declare State without showing Decoder, which is local to this file.
struct TocDecoder::State : Decoder {
  using Decoder::Decoder;
};

// State gets the member copy of the layout, not the argument, because Decoder keeps a reference to
// it; m_layout is declared before m_state and so is ready by then.
TocDecoder::TocDecoder(const TocLayout& layout, TocModel* model, TocFailure* failure)
    : m_layout(layout), m_state(std::make_unique<State>(m_layout, model, failure)) {}

TocDecoder::~TocDecoder() = default;

// Rounds a 4 MiB window down to whole records or blocks, so that none is split between chunks:
// 4194304 - 16 = 4194288 bytes for format 1. A block at least as large as the window is a chunk by
// itself.
std::size_t TocDecoder::ChunkBytes() const {
  constexpr std::size_t kWindow = 4u << 20;
  if (m_layout.format == 1) return kWindow - kWindow % 24;
  const std::uint64_t block = m_layout.blockBytes ? m_layout.blockBytes : 1024;
  return static_cast<std::size_t>(block >= kWindow ? block : kWindow - kWindow % block);
}

bool TocDecoder::Feed(const std::uint8_t* chunk, std::size_t size, std::uint64_t base) {
  return m_layout.format == 1 ? m_state->Format1(chunk, size, base) : m_state->Format2(chunk, size, base);
}

bool TocDecoder::Finish() { return m_state->Finish(); }

}  // namespace bento
