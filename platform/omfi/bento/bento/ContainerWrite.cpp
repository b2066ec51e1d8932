// The writing half of Container: objects and values as they arrive, the TOC and the label at
// close, and the move of the finished file over its target.
#include <algorithm>
#include <cstring>

#include "bento/Container.h"
#include "bento/Endian.h"
#include "bento/TocWriter.h"
#include "os/os_services.h"

namespace bento {
namespace {

// Fill limit of m_pending, and the size from which Append writes a block straight to the file.
constexpr std::size_t kWriteBuffer = 1 << 20;

std::string Num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

// Writing goes to a temporary sibling, so an existing file at the path stays as it is until Close
// moves the new one over it. A failure is reported through the handler before null is returned.
std::unique_ptr<Container> Container::Create(const std::string& path, std::uint16_t labelFlags,
                                             ErrorHandler handler) {
  std::unique_ptr<Container> c(new Container(path, std::move(handler)));
  c->m_writable = true;
  c->m_target = path;
  c->m_temporary = os::TemporarySibling(path);
  c->m_labelFlags = labelFlags;
  c->m_bytes = c->m_temporary.empty() ? nullptr : CreateFileForWrite(c->m_temporary);
  if (!c->m_bytes) {
    c->m_closed = true;  // nothing to remove
    c->Fail(kErrCreate);
    return nullptr;
  }
  c->m_toc.ObjectFor(kTocObjectId);
  // The buffer is flushed before it would pass its size, so held at that size it never moves nor
  // doubles.
  c->m_pending.reserve(kWriteBuffer);
  return c;
}

// Zero asks for the next free ID from m_seed. A result of 0 means the ID is out of range or taken;
// nothing is reported here, because the callers choose different errors.
ObjectId Container::TakeId(ObjectId requested) {
  if (requested == 0) requested = m_seed;
  if (requested < kFirstUserId || requested > 0x00FFFFFF || m_toc.FindObject(requested) != kNone) return 0;
  m_toc.ObjectFor(requested);
  // The seed stays above every ID handed out, so automatic IDs never meet requested ones. With
  // m_seed at 70000, a request for 80000 moves it to 80001, and a later request for 75000 leaves
  // it there.
  m_seed = std::max(m_seed, requested + 1);
  return requested;
}

ObjectId Container::NewObject() {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"object in a read container"}), 0;
  const ObjectId id = TakeId(0);
  if (id == 0) Fail(kErrTooLarge);
  return id;
}

bool Container::NewObjectWithId(ObjectId id) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"object in a read container"});
  return TakeId(id) != 0 || Fail(kErrBadUse, {"object ID " + Num(id) + " taken or out of range"});
}

PropertyId Container::Define(const std::string& name, ObjectId id, PropertyId nameProperty, ObjectKind kind) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"definition in a read container"}), 0;
  // A name already defined gives back its first ID, whatever ID is asked for now.
  if (auto existing = FindGlobalName(name); existing != kNone) return existing;
  // The limit leaves 1023 bytes of text plus the closing NUL. A NUL inside the name would cut it
  // short for anyone reading it as a C string.
  if (name.empty() || name.size() >= 1024 || name.find('\0') != std::string::npos)
    return Fail(kErrBadName, {Num(id), "cannot be written"}), 0;
  const ObjectId defId = TakeId(id);
  if (defId == 0) return Fail(kErrBadUse, {"definition ID " + Num(id) + " taken or out of range"}), 0;
  m_toc.objects[m_toc.FindObject(defId)].kind = kind;
  // Both maps keep pointers into the stored text. Holding each string through its own pointer
  // keeps those valid when the vector grows; short strings stored directly in it would move.
  m_definedNames.push_back(std::make_unique<std::string>(name));
  const std::string& stored = *m_definedNames.back();
  m_idOf.emplace(std::string_view(stored), defId);
  m_nameOf.emplace(defId, stored.c_str());
  // The stored size counts the NUL. Immediate storage is refused, so even "ab", 3 bytes with its
  // NUL, is written as value data.
  if (SetValue(defId, nameProperty, kTypeAscii7, stored.c_str(), stored.size() + 1, false) == kNone) return 0;
  return defId;
}

PropertyId Container::DefineProperty(const std::string& name, ObjectId id) {
  return Define(name, id, kPropPropertyName, ObjectKind::kPropertyDefinition);
}

TypeId Container::DefineType(const std::string& name, ObjectId id) {
  return Define(name, id, kPropTypeName, ObjectKind::kTypeDefinition);
}

// Sets the whole value, replacing one with the same object, property and type. The index returned
// is what the append, reserve and patch calls take; kNone means failure. A zero size is allowed
// and gives an empty value.
std::uint32_t Container::SetValue(ObjectId object, PropertyId property, TypeId type, const void* data,
                                  std::size_t size, bool allowImmediate) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"value in a read container"}), kNone;
  const std::uint32_t oi = m_toc.FindObject(object);
  if (oi == kNone) return Fail(kErrBadUse, {"value of unknown object " + Num(object)}), kNone;
  // IDs from kFirstUserId up must have been defined before their first use; lower ones are
  // accepted without a lookup.
  if ((property >= kFirstUserId && !GlobalName(property)) || (type >= kFirstUserId && !GlobalName(type)))
    return Fail(kErrUndefinedId, {Num(property) + "/" + Num(type)}), kNone;
  std::uint32_t v = m_toc.FindValue(oi, property, type);
  if (v == kNone) {
    if ((v = m_toc.AddValue(oi, property, type)) == kNone) return Fail(kErrTooLarge), kNone;
  } else {
    // The record keeps its index, but bytes already written for the old value stay in the
    // container with nothing pointing to them.
    m_toc.ClearSegments(v);
  }
  if (size <= 4 && allowImmediate) {
    // Up to 4 bytes live in the segment's offset field instead of the file, lowest byte first: the
    // bytes 12 34 (hex) become offset 0x3412. The zeroed array keeps the unused bytes at 0.
    std::uint8_t imm[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (size) std::memcpy(imm, data, size);
    Segment s;
    s.immediate = true;
    s.offset = Load64(imm, false);
    s.length = size;
    if (!m_toc.AddSegment(v, s)) return Fail(kErrTooLarge), kNone;
    return v;
  }
  return AppendValue(v, data, size) ? v : kNone;
}

bool Container::AppendValue(std::uint32_t valueIndex, const void* data, std::size_t size) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"append to a read container"});
  if (size == 0) return true;
  if (!Append(data, size)) return false;
  return AddToValue(valueIndex, m_end - size, size);
}

// The bytes count as part of the value at once, so the caller must fill them before the next call
// that writes or flushes; the pointer leads into m_pending, which those calls reuse.
std::uint8_t* Container::AppendValueInPlace(std::uint32_t valueIndex, std::size_t size) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"append to a read container"}), nullptr;
  std::uint8_t* space = AppendSpace(size);
  if (space && size > 0 && !AddToValue(valueIndex, m_end - size, size)) return nullptr;
  return space;
}

// Hands out space whose final use is not yet known. The value gains nothing until CommitRoom names
// the filled count, and any append, reserve or flush in between takes the room back.
std::uint8_t* Container::AppendRoom(std::uint32_t valueIndex, std::size_t size) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"append to a read container"}), nullptr;
  std::uint8_t* space = AppendSpace(size);
  if (!space) return nullptr;
  // Set after AppendSpace, which closes an earlier room by means of the old m_room.
  m_room = size;
  m_roomValue = valueIndex;
  m_roomOpen = true;
  return space;
}

bool Container::CommitRoom(std::uint32_t valueIndex, std::size_t filled) {
  if (!m_roomOpen || valueIndex != m_roomValue || filled > m_room)
    return Fail(kErrBadUse, {"commit of a room not handed out for the value"});
  // With m_end at 10000, a room of 4096 moves it to 14096. Committing 1000 leaves m_room at 3096,
  // DropRoom brings m_end back to 11000, and the value gets 1000 bytes at 10000.
  m_room -= filled;  // what the fill left over goes back
  DropRoom();
  return filled == 0 || AddToValue(valueIndex, m_end - filled, filled);
}

// Gives back the open room's bytes and closes it: at a commit, what the fill left over; when
// anything else is written first, all of it (the room held nothing).
void Container::DropRoom() {
  if (!m_roomOpen) return;
  m_roomOpen = false;
  // Cutting the tail is enough because the open room is always last in m_pending: Append,
  // AppendSpace and Flush each drop it before doing anything else.
  m_pending.resize(m_pending.size() - m_room);
  m_end -= m_room;
}

// Bytes that directly follow the value's last segment lengthen it, which saves TOC records: pieces
// of 100 bytes at 500 and 600 become one segment of 200. If another value was written in between,
// a new segment starts.
bool Container::AddToValue(std::uint32_t valueIndex, std::uint64_t at, std::size_t size) {
  ValueRecord& v = m_toc.values[valueIndex];
  if (const std::uint32_t ls = m_toc.LastSegment(v); ls != kNone) {
    const Segment last = m_toc.SegmentAt(v, ls);
    // An immediate segment is left out because its offset field holds data, not a position.
    if (!last.immediate && last.offset + last.length == at) return m_toc.ExtendLast(v, size) || Fail(kErrTooLarge);
  }
  Segment s;
  s.offset = at;
  s.length = size;
  return m_toc.AddSegment(valueIndex, s) || Fail(kErrTooLarge);
}

// Sets aside file space without writing to it; the contents are meant to come later through
// PatchValue.
bool Container::ReserveValue(std::uint32_t valueIndex, std::uint64_t size) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"reserve in a read container"});
  // Pending bytes are taken to end at m_end. Moving m_end past the gap with bytes still buffered
  // would send them to the wrong place at the next flush.
  if (!Flush()) return false;
  if (m_end > kMaxRecordOffset - size) return Fail(kErrTooLarge);
  Segment s;
  s.offset = m_end;
  s.length = size;
  m_end += size;
  return m_toc.AddSegment(valueIndex, s) || Fail(kErrTooLarge);
}

// Overwrites bytes the value already has and never makes it longer. The range may cross segments:
// with lengths 100 and 50, a patch of 20 bytes at 90 changes the last 10 of the first and the
// first 10 of the second.
bool Container::PatchValue(std::uint32_t valueIndex, std::uint64_t offset, const void* data, std::size_t size) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"patch in a read container"});
  ValueRecord& v = m_toc.values[valueIndex];
  const std::uint64_t valueSize = m_toc.SizeOf(v);
  // The offset is checked first, so the subtraction cannot wrap, and no sum is formed that could
  // overflow.
  if (v.removed || offset > valueSize || size > valueSize - offset) return Fail(kErrBadUse, {"patch outside a value"});
  const auto* in = static_cast<const std::uint8_t*>(data);
  // File position of the first byte in m_pending.
  const std::uint64_t pendingStart = m_end - m_pending.size();
  // Position within the value at which the current segment begins.
  std::uint64_t start = 0;
  for (std::uint32_t s = m_toc.FirstSegment(v); s != kNone && size > 0; s = m_toc.NextSegment(s)) {
    const Segment seg = m_toc.SegmentAt(v, s);
    if (offset >= start + seg.length) {
      start += seg.length;
      continue;
    }
    const std::uint64_t within = offset - start;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(seg.length - within, size));
    if (seg.immediate) {
      std::uint8_t imm[8];
      // Unpacks the offset field into the bytes SetValue packed, changes them and packs them
      // again.
      Store64LE(imm, seg.offset);
      std::memcpy(imm + within, in, n);
      m_toc.SetImmediate(v, s, Load64(imm, false));
    } else {
      // Bytes still in the write buffer are changed there, the others in the file.
      for (std::size_t done = 0; done < n;) {
        const std::uint64_t at = seg.offset + within + done;
        if (at >= pendingStart) {
          std::memcpy(m_pending.data() + (at - pendingStart), in + done, n - done);
          done = n;
        } else {
          // A range may straddle the buffer's start. With pendingStart at 1000, 80 bytes at 950
          // put 50 in the file, and the next round puts 30 at the front of m_pending.
          const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, pendingStart - at));
          if (!WriteAll(at, in + done, part)) return false;
          done += part;
        }
      }
    }
    in += n;
    offset += n;
    size -= n;
    start += seg.length;
  }
  return true;
}

// Unlinks the value but keeps its record, so the indexes of other values stay valid. Its bytes
// stay in the container, and removing it again does nothing and succeeds.
bool Container::RemoveValue(std::uint32_t objectIndex, std::uint32_t valueIndex) {
  if (!m_writable || m_closed) return Fail(kErrBadUse, {"remove in a read container"});
  ValueRecord& v = m_toc.values[valueIndex];
  if (v.removed) return true;
  Object& o = m_toc.objects[objectIndex];
  std::uint32_t prev = kNone;
  // The list links forward only, so prev is carried along to mend the link around the removed
  // value.
  for (std::uint32_t i = o.firstValue; i != kNone; prev = i, i = m_toc.NextOf(i)) {
    if (i != valueIndex) continue;
    if (prev == kNone) o.firstValue = m_toc.NextOf(valueIndex); else m_toc.SetNext(prev, m_toc.NextOf(valueIndex));
    // When the tail goes, its predecessor becomes the tail, or kNone if the list is now empty.
    if (o.lastValue == valueIndex) o.lastValue = prev;
    --o.valueCount;
    break;
  }
  m_toc.ClearSegments(valueIndex);
  v.removed = 1;
  m_toc.SetNext(valueIndex, kNone);
  return true;
}

bool Container::WriteAll(std::uint64_t offset, const void* data, std::size_t size) {
  if (!m_bytes->WriteAt(offset, data, size)) return Fail(kErrWrite);
  return true;
}

bool Container::Append(const void* data, std::size_t size) {
  DropRoom();
  if (m_end > kMaxRecordOffset - size) return Fail(kErrTooLarge);
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (m_pending.size() + size > kWriteBuffer && !Flush()) return false;
  // The buffer is empty here: anything pending plus a block this large passes the limit and was
  // flushed above. The direct write therefore keeps the bytes in file order.
  if (size >= kWriteBuffer) {
    if (!WriteAll(m_end, p, size)) return false;
  } else {
    // A range insert through the uncleared allocator moves a byte at a time; a copy into the
    // grown buffer is one memcpy.
    const std::size_t from = m_pending.size();
    m_pending.resize(from + size);
    std::memcpy(m_pending.data() + from, p, size);
  }
  m_end += size;
  return true;
}

// Unlike Append, this has no direct path to the file, since the caller needs memory to fill. A
// request above kWriteBuffer makes m_pending grow.
std::uint8_t* Container::AppendSpace(std::size_t size) {
  DropRoom();
  if (m_end > kMaxRecordOffset - size) return Fail(kErrTooLarge), nullptr;
  if (m_pending.size() + size > kWriteBuffer && !Flush()) return nullptr;
  const std::size_t from = m_pending.size();
  m_pending.resize(from + size);
  m_end += size;
  return m_pending.data() + from;
}

bool Container::Flush() {
  // Comes before the position is worked out; otherwise the bytes of an uncommitted room would be
  // written as data.
  DropRoom();
  if (m_pending.empty()) return true;
  const std::uint64_t at = m_end - m_pending.size();
  const bool ok = WriteAll(at, m_pending.data(), m_pending.size());
  m_pending.clear();
  return ok;
}

// Writes what follows the value data: padding, TOC, labels. Records are counted before any is
// written, because the TOC's first entries already state its own size and that of the whole file.
bool Container::FinishWrite() {
  if (!Flush()) return false;
  // The TOC starts on a 4-byte boundary; the gap is filled with FF bytes.
  const std::uint64_t tocOffset = (m_end + 3) & ~std::uint64_t{3};
  static const std::uint8_t kPad[3] = {0xFF, 0xFF, 0xFF};
  if (tocOffset > m_end && !WriteAll(m_end, kPad, static_cast<std::size_t>(tocOffset - m_end))) return false;

  // Indexes are sorted rather than the objects, so object indexes held elsewhere keep their
  // meaning. The TOC lists objects by rising ID.
  std::vector<std::uint32_t> order(m_toc.objects.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return m_toc.objects[a].id < m_toc.objects[b].id; });

  // Must match the number of records appended for kTocObjectId below.
  std::uint64_t records = 5;  // the TOC object's own values
  for (const ValueRecord& v : m_toc.values) {
    if (v.removed) continue;
    // A value without segments still takes one record, the empty immediate written for it in the
    // loop below.
    if (m_toc.FirstSegment(v) == kNone) ++records;
    for (std::uint32_t s = m_toc.FirstSegment(v); s != kNone; s = m_toc.NextSegment(s))
      records += RecordsFor(m_toc.SegmentAt(v, s));
  }
  const std::uint64_t tocSize = records * kTocRecordSize;
  const std::uint64_t fileSize = tocOffset + tocSize + (NeedsExtendedLabel(tocOffset, tocSize) ? 48 : 24);

  std::vector<std::uint8_t> out;
  out.reserve(1 << 16);
  std::uint64_t written = tocOffset;
  // Writes the collected records once they reach 64 KiB, or whatever is left when called with
  // true. `written` is the file position of the first byte in `out`.
  auto drain = [&](bool all) {
    if (out.size() < (1u << 16) && !all) return true;
    if (!WriteAll(written, out.data(), out.size())) return false;
    written += out.size();
    out.clear();
    return true;
  };
  auto immediate = [](std::uint32_t v) {
    Segment s;
    s.immediate = true;
    s.offset = v;
    s.length = 4;
    return s;
  };
  bool ok = AppendRecords(kTocObjectId, kPropTocSeed, kTypeTocValue, immediate(m_seed), true, &out) &&
            AppendRecords(kTocObjectId, kPropTocMinSeed, kTypeTocValue, immediate(kFirstUserId), true, &out) &&
            AppendRangeRecord(kTocObjectId, kPropTocObject, kTypeTocValue, tocOffset, tocSize, &out) &&
            AppendRangeRecord(kTocObjectId, kPropTocContainer, kTypeTocValue, 0, fileSize, &out) &&
            AppendRecords(kTocObjectId, kPropTocDeleted, kTypeTocValue, immediate(0), true, &out);
  if (!ok) return Fail(kErrTooLarge);
  for (std::uint32_t oi : order) {
    const Object& o = m_toc.objects[oi];
    for (std::uint32_t vi = o.firstValue; vi != kNone; vi = m_toc.NextOf(vi)) {
      const ValueRecord& v = m_toc.values[vi];
      if (m_toc.FirstSegment(v) == kNone) {
        Segment empty;
        empty.immediate = true;
        ok = AppendRecords(o.id, m_toc.PropertyOf(v), m_toc.TypeOf(v), empty, true, &out);
      }
      for (std::uint32_t s = m_toc.FirstSegment(v); ok && s != kNone; s = m_toc.NextSegment(s))
        ok = AppendRecords(o.id, m_toc.PropertyOf(v), m_toc.TypeOf(v), m_toc.SegmentAt(v, s), m_toc.NextSegment(s) == kNone, &out);
      if (!ok) return Fail(kErrTooLarge);
      if (!drain(false)) return false;
    }
  }
  if (!drain(true)) return false;
  // The size is already stated inside the TOC and is about to go into the label, so a differing
  // count must stop the close here.
  if (written != tocOffset + tocSize) return Fail(kErrBadUse, {"TOC size miscounted"});

  // The labels come last because a reader looks for them at the end of the file.
  const std::vector<std::uint8_t> labels = EncodeContainerLabels(m_labelFlags, 1, tocOffset, tocSize);
  if (!m_bytes->WriteAt(written, labels.data(), labels.size()))
    return Fail(labels.size() > kLabelSize ? kErrExtraLabelWrite : kErrLabelWrite);
  m_end = written + labels.size();
  return true;
}

// Ends the container whether it succeeds or not; later writes and a second Close are refused. For
// a written container, true means the file is complete, on the disk and confirmed at its target.
bool Container::Close() {
  if (m_closed) return Fail(kErrBadUse, {"closed twice"});
  if (!m_writable) {
    m_closed = true;
    m_bytes.reset();
    return true;
  }
  const bool finished = FinishWrite();
  // The bytes reach the disk before the name does: a power cut after the move then never leaves
  // a short or empty file where the earlier one was.
  const bool flushed = finished && (m_bytes->Flush() || Fail(kErrFlush, {os::ErrorText(os::GetLastError())}));
  os::FileStamp written;
  // Taken while the file is still open, to be compared after the move with what the target's name
  // leads to.
  const bool known = flushed && m_bytes->Stamp(&written);
  m_bytes.reset();
  m_closed = true;
  if (!flushed || !os::MoveFileReplace(m_temporary, m_target)) {
    os::DeleteByName(m_temporary);
    // An earlier failure has already been reported, so only a failed move is reported here.
    return flushed ? Fail(kErrClose) : false;
  }
  // A failure from here on leaves the new file at the target; the move is not undone.
  if (!os::FlushFolderOf(m_target)) return Fail(kErrFlush, {os::ErrorText(os::GetLastError())});
  // Another program may have put its own file there since the move; callers take this file's
  // success as leave to do without what it holds.
  os::FileStamp landed;
  // A stamp that could not be taken counts as a mismatch, since the file at the target is then
  // unconfirmed.
  if (!known || !os::StampByName(m_target, &landed) || !landed.SameFile(written)) return Fail(kErrReplaced);
  return true;
}

}  // namespace bento
