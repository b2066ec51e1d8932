/*
 * Opens a container from its bytes and serves its values, names, references and handles. Load
 * reads the label, feeds the table of contents in chunks to a decoder that fills m_toc, then
 * merges repeated values, classifies objects and collects names, in that order. Later reads walk a
 * value's chain of segments and fetch stored bytes through ReadStored, from the file or from the
 * write buffer. Fail records an error, tells the handler and returns false, so a failing step can
 * simply return its result.
 */
#include "bento/Container.h"

#include <algorithm>
#include <cstring>

#include "bento/Endian.h"
#include "bento/TocReader.h"
#include "os/os_services.h"

namespace bento {
namespace {

// Values with fewer segments are walked from their start.
constexpr std::uint32_t kIndexedSegments = 64;

// Longer names are not property or type names; the cap keeps a crafted TOC from making us read
// the same bytes as millions of names.
constexpr std::uint64_t kMaxNameBytes = 1024;

std::string Num(std::uint64_t v) { return std::to_string(v); }

}  // namespace

Container::Container(std::string name, ErrorHandler handler) : m_name(std::move(name)), m_handler(std::move(handler)) {}

Container::~Container() {
  // A created container that was never closed leaves no file behind. The byte source goes first,
  // so that its file handle is closed before the temporary file is deleted.
  if (m_writable && !m_closed) {
    m_bytes.reset();
    os::DeleteByName(m_temporary);
  }
}

bool Container::Fail(int code, std::initializer_list<std::string> inserts) {
  m_lastError = code;
  m_lastErrorText = ExpandErrorText(ContainerErrorTemplate(code), m_name, inserts);
  if (m_handler) m_handler(code, m_lastErrorText);
  return false;
}

std::unique_ptr<Container> Container::OpenFile(const std::string& path, ErrorHandler handler) {
  auto bytes = OpenFileForRead(path);
  if (!bytes) {
    // The caller gets only null, so a short-lived container is made to word the error and pass it
    // to the handler. The handler is moved here only on this path, which leaves it intact for Open
    // below.
    Container failed(path, std::move(handler));
    failed.Fail(kErrCreate);
    return nullptr;
  }
  return Open(std::move(bytes), path, std::move(handler));
}

std::unique_ptr<Container> Container::Open(std::unique_ptr<ByteSource> bytes, const std::string& name,
                                           ErrorHandler handler) {
  std::unique_ptr<Container> c(new Container(name, std::move(handler)));
  c->m_bytes = std::move(bytes);
  if (!c->Load()) return nullptr;
  return c;
}

// While a container is being created, its size comes from m_end, because the newest bytes may
// still sit in m_pending and not yet count in the byte source.
std::uint64_t Container::fileSize() const { return m_writable ? m_end - (m_roomOpen ? m_room : 0) : m_bytes->Size(); }

bool Container::Load() {
  LabelFailure lf;
  if (!ReadContainerLabel(*m_bytes, &m_label, &lf)) {
    m_lastError = lf.code;
    // Fail takes an initializer list, whose length is fixed where it is written, so the inserts
    // are copied into a fixed array and missing ones stay empty.
    std::string ins[4];
    for (std::size_t i = 0; i < lf.inserts.size() && i < 4; ++i) ins[i] = lf.inserts[i];
    return Fail(lf.code, {ins[0], ins[1], ins[2], ins[3]});
  }
  const std::uint64_t size = m_bytes->Size();
  const std::uint64_t room = size - m_label.LabelBytes();  // the label read proved size >= this
  // The size is compared with what remains after the offset, because adding the two could wrap
  // around. With room 1000, offset 900 and size 200, the test 200 > 100 refuses the table.
  if (size < m_label.LabelBytes() || m_label.tocOffset > room || m_label.tocSize > room - m_label.tocOffset)
    return Fail(kErrTocOutside, {Num(m_label.tocOffset) + "+" + Num(m_label.tocSize)});
  TocLayout layout;
  layout.format = m_label.major == 1 ? 1 : 2;
  layout.bigEndian = m_label.bigEndian;
  layout.blockBytes = std::uint64_t{m_label.bufferSize} * 1024;
  layout.fileSize = size;
  TocFailure tf;
  TocDecoder decoder(layout, &m_toc, &tf);
  // The buffer is no larger than the table itself. If the decoder asked for 100 bytes at a time, a
  // table of 250 would arrive as 100, 100 and 50.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(decoder.ChunkBytes(), m_label.tocSize)));
  bool decoded = true;
  for (std::uint64_t at = 0; decoded && at < m_label.tocSize; at += chunk.size()) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), m_label.tocSize - at));
    if (!m_bytes->ReadExactly(m_label.tocOffset + at, chunk.data(), n)) return Fail(kErrTocRead);
    decoded = decoder.Feed(chunk.data(), n, at);
  }
  if (!decoded || !decoder.Finish()) {
    std::string ins[2];
    for (std::size_t i = 0; i < tf.inserts.size() && i < 2; ++i) ins[i] = tf.inserts[i];
    return Fail(tf.code, {ins[0], ins[1]});
  }
  // Merging comes first because classification counts an object's values, and names come last
  // because they are read from the objects classified as definitions.
  return MergeRepeatedValues() && ClassifyObjects() && CollectNames();
}

// Two headers for the same (object, property, type) continue one value.
bool Container::MergeRepeatedValues() {
  std::vector<std::uint32_t> order;
  // Repeats are rare: an object's values are first checked against the last object each pair
  // was seen in, and only an object that repeats one is sorted.
  std::vector<std::uint32_t> seenIn(m_toc.PairCount(), kNone);
  for (std::uint32_t oi = 0; oi < m_toc.objects.size(); ++oi) {
    Object& o = m_toc.objects[oi];
    if (o.valueCount < 2) continue;
    bool repeats = false;
    for (std::uint32_t v = o.firstValue; v != kNone && !repeats; v = m_toc.NextOf(v)) {
      std::uint32_t& seen = seenIn[m_toc.values[v].pair];
      repeats = seen == oi;
      seen = oi;
    }
    if (!repeats) continue;
    order.clear();
    for (std::uint32_t v = o.firstValue; v != kNone; v = m_toc.NextOf(v)) order.push_back(v);
    auto key = [&](std::uint32_t v) { return m_toc.values[v].pair; };
    // A stable sort keeps values of one pair in their stored order, which is the order their bytes
    // are joined in. Pairs A, B, A become A, A, B, and the second A's segments are appended to the
    // first.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return key(a) < key(b); });
    for (std::size_t i = 1, keep = 0; i < order.size(); ++i) {
      if (key(order[i]) != key(order[keep])) {
        keep = i;
        continue;
      }
      ValueRecord& from = m_toc.values[order[i]];
      for (std::uint32_t seg = m_toc.FirstSegment(from); seg != kNone; seg = m_toc.NextSegment(seg))
        if (!m_toc.AddSegment(order[keep], m_toc.SegmentAt(from, seg))) return Fail(kErrValueTooLarge, {Num(o.id)});
      // The emptied record stays in m_toc.values, so the indices of all other values still hold;
      // only the object's chain will skip it.
      m_toc.ClearSegments(order[i]);
      from.removed = 1;  // unlinked below
    }
    std::uint32_t prev = kNone, count = 0;
    // Relinks the chain around the removed records. In a chain 4, 5, 6 with 6 removed, 5 becomes
    // the last value and the count drops to 2.
    for (std::uint32_t v = o.firstValue; v != kNone; v = m_toc.NextOf(v)) {
      if (m_toc.values[v].removed) {
        if (prev == kNone) o.firstValue = m_toc.NextOf(v); else m_toc.SetNext(prev, m_toc.NextOf(v));
        continue;
      }
      prev = v;
      ++count;
    }
    o.lastValue = prev;
    o.valueCount = count;
  }
  return true;
}

bool Container::ClassifyObjects() {
  for (Object& o : m_toc.objects) {
    // An object may match more than one of the kinds below, in which case the last match in the
    // chain stands. A reference list must be the object's sole value, which holds for a list
    // stored under several headers only because they were merged before.
    for (std::uint32_t v = o.firstValue; v != kNone; v = m_toc.NextOf(v)) {
      const Value val = m_toc.View(v);
      if (o.id == kTocObjectId && (val.property == kPropTocNewValues || val.property == kPropTocTarget))
        return Fail(kErrUpdating);
      if (val.property == kPropPropertyName && (val.type == kTypeAscii7 || val.type == kTypeAscii8))
        o.kind = ObjectKind::kPropertyDefinition;
      else if (val.property == kPropTypeName && (val.type == kTypeAscii7 || val.type == kTypeAscii8))
        o.kind = ObjectKind::kTypeDefinition;
      else if (val.property == kPropReferences && val.type == kTypeReferenceData && o.valueCount == 1)
        o.kind = ObjectKind::kReferenceList;
    }
  }
  // List ID 0 means that the value has no reference list. Every other list is checked here, so
  // ReferenceList can later take the object's first value as the list without testing its kind
  // again.
  for (const auto& [value, listId] : m_toc.referenceLists()) {
    if (m_toc.values[value].removed || listId == 0) continue;
    const std::uint32_t list = m_toc.FindObject(listId);
    // Whole records, and no more of them than the file could hold (segments may repeat bytes).
    if (list == kNone || m_toc.objects[list].kind != ObjectKind::kReferenceList ||
        m_toc.View(m_toc.objects[list].firstValue).size % 8 != 0 ||
        m_toc.View(m_toc.objects[list].firstValue).size > m_bytes->Size())
      return Fail(kErrBadReferences, {Num(listId)});
  }
  return true;
}

bool Container::CollectNames() {
  struct Pending {
    std::uint32_t id;
    std::size_t offset;
  };
  // Offsets are kept instead of pointers, because growing m_nameArena can move the bytes. Pointers
  // and string views into it are made only after the last name has been read.
  std::vector<Pending> pending;
  std::uint64_t total = 0;
  for (std::uint32_t oi = 0; oi < m_toc.objects.size(); ++oi) {
    const Object& o = m_toc.objects[oi];
    if (o.kind != ObjectKind::kPropertyDefinition && o.kind != ObjectKind::kTypeDefinition) continue;
    const PropertyId nameProperty = o.kind == ObjectKind::kPropertyDefinition ? kPropPropertyName : kPropTypeName;
    // One of the two lookups succeeds, since ClassifyObjects set the kind on finding a name of one
    // of these types.
    std::uint32_t v = m_toc.FindValue(oi, nameProperty, kTypeAscii7);
    if (v == kNone) v = m_toc.FindValue(oi, nameProperty, kTypeAscii8);
    const std::uint64_t size = m_toc.View(v).size;
    if (size == 0 || size > kMaxNameBytes) return Fail(kErrBadName, {Num(o.id), "length " + Num(size)});
    total += size;
    if (total > m_bytes->Size()) return Fail(kErrBadName, {Num(o.id), "more name bytes than the file holds"});
    const std::size_t at = m_nameArena.size();
    m_nameArena.resize(at + static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (!ReadValue(v, 0, m_nameArena.data() + at, static_cast<std::size_t>(size), &got) || got != size)
      return Fail(kErrRead);
    // The terminator is required because the names are used as C strings from here on. A name
    // stored as "ab", a zero byte, "cd" and a final zero passes and is known as "ab".
    if (m_nameArena.back() != '\0') return Fail(kErrBadName, {Num(o.id), "not terminated"});
    pending.push_back({o.id, at});
  }
  for (const Pending& p : pending) {
    const char* text = m_nameArena.data() + p.offset;
    if (!m_idOf.emplace(std::string_view(text), p.id).second) return Fail(kErrBadName, {Num(p.id), "duplicate"});
    m_nameOf.emplace(p.id, text);
  }
  // Every pair is some value's (a merged value's pair stays with the value it joined).
  for (std::size_t i = 0; i < m_toc.PairCount(); ++i) {
    // Looking at pairs rather than values checks a combination once, however many values use it.
    // IDs below kFirstUserId need no name in the file.
    const auto [property, type] = m_toc.PairAt(i);
    for (std::uint32_t id : {property, type})
      if (id >= kFirstUserId && !m_nameOf.count(id)) return Fail(kErrUndefinedId, {Num(id)});
  }
  return true;
}

std::vector<Segment> Container::ValueSegments(std::uint32_t valueIndex) const {
  std::vector<Segment> out;
  const ValueRecord& v = m_toc.values[valueIndex];
  for (std::uint32_t s = m_toc.FirstSegment(v); s != kNone; s = m_toc.NextSegment(s)) out.push_back(m_toc.SegmentAt(v, s));
  return out;
}

// Copies bytes across segment borders until `size` is reached or the value ends; a short count at
// the end is still success. With segments of 10 and 20 bytes, a read of 10 at offset 5 takes 5
// bytes from each.
bool Container::ReadValue(std::uint32_t valueIndex, std::uint64_t offset, void* data, std::size_t size,
                          std::size_t* got, ValueCursor* cursor) {
  *got = 0;
  if (m_closed) return Fail(kErrBadUse, {"read after close"});
  const ValueRecord& v = m_toc.values[valueIndex];
  if (offset >= m_toc.SizeOf(v)) return true;
  std::uint32_t s = m_toc.FirstSegment(v);
  std::uint64_t start = 0;
  // The cursor helps only when the read lies at or after the start of its segment in the same
  // value. A read further back starts again from the first segment or goes through the index.
  if (cursor && cursor->value == valueIndex && cursor->segment != kNone && cursor->segmentStart <= offset) {
    s = cursor->segment;
    start = cursor->segmentStart;
  } else if (offset > 0 && m_toc.SegmentCount(v) >= kIndexedSegments) {
    SeekSegment(valueIndex, offset, &s, &start);
  }
  auto* out = static_cast<std::uint8_t*>(data);
  while (s != kNone && *got < size) {
    const Segment seg = m_toc.SegmentAt(v, s);
    if (offset < start + seg.length) {
      const std::uint64_t within = offset - start;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(seg.length - within, size - *got));
      if (seg.immediate) {
        std::uint8_t imm[8];
        // An immediate segment keeps its data in the offset field itself, lowest byte first: a
        // field of 0x44434241 yields the bytes 41 42 43 44.
        Store64LE(imm, seg.offset);
        std::memcpy(out + *got, imm + within, n);
      } else if (!ReadStored(seg.offset + within, out + *got, n)) {
        return Fail(kErrRead);
      }
      *got += n;
      offset += n;
      // The cursor names the segment just read, even when it is used up; the next read then steps
      // over it to the following one.
      if (cursor) *cursor = ValueCursor{valueIndex, s, start};
    }
    if (offset >= start + seg.length) {
      start += seg.length;
      s = m_toc.NextSegment(s);
    }
  }
  return true;
}

void Container::SeekSegment(std::uint32_t valueIndex, std::uint64_t offset, std::uint32_t* segment,
                            std::uint64_t* start) {
  const ValueRecord& v = m_toc.values[valueIndex];
  const Value view = m_toc.View(valueIndex);
  SegmentIndex& index = m_segmentIndex[valueIndex];
  // The index is built on first use and rebuilt when the first segment, the count or the size
  // differs from what it was built for, so a value that has grown is not searched with old starts.
  if (index.first != m_toc.FirstSegment(v) || index.count != view.segmentCount || index.size != view.size) {
    index.first = m_toc.FirstSegment(v);
    index.count = view.segmentCount;
    index.size = view.size;
    index.starts.clear();
    index.starts.reserve(view.segmentCount);
    std::uint64_t at = 0;
    for (std::uint32_t s = m_toc.FirstSegment(v); s != kNone; s = m_toc.NextSegment(s)) {
      index.starts.emplace_back(at, s);
      at += m_toc.SegmentAt(v, s).length;
    }
  }
  // The last segment starting at or before `offset`.
  auto it = std::upper_bound(index.starts.begin(), index.starts.end(), offset,
                             [](std::uint64_t x, const auto& e) { return x < e.first; });
  // With starts 0, 10 and 30, offset 15 finds 30 and steps back to 10, and offset 10 also lands on
  // 10. For an empty index the caller's position at the first segment stands.
  if (it == index.starts.begin()) return;
  --it;
  *start = it->first;
  *segment = it->second;
}

bool Container::ReadStored(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  // Bytes a created container still holds in its write buffer are read from there, so that
  // reading back what was just written does not push the buffer out in small writes.
  const std::uint64_t pendingStart = m_writable ? m_end - m_pending.size() : UINT64_MAX;
  if (m_writable && (offset > m_end || size > m_end - offset)) return false;
  if (offset + size > pendingStart) {
    // Splits a read that straddles the buffer's start. With m_end 1000 and 200 bytes pending, a
    // read of 150 at 700 copies 50 bytes from the buffer to out + 100 and leaves 100 for the file.
    const std::uint64_t from = std::max(offset, pendingStart);
    const std::size_t inFile = static_cast<std::size_t>(from - offset);
    std::memcpy(out + inFile, m_pending.data() + (from - pendingStart), size - inFile);
    size = inFile;
  }
  return size == 0 || m_bytes->ReadExactly(offset, out, size);
}

const char* Container::GlobalName(std::uint32_t id) const {
  auto it = m_nameOf.find(id);
  return it == m_nameOf.end() ? nullptr : it->second;
}

std::uint32_t Container::FindGlobalName(std::string_view name) const {
  auto it = m_idOf.find(name);
  return it == m_idOf.end() ? kNone : it->second;
}

// Reads a list once, sorts it by key and keeps it for later calls. A list that could not be read
// is not kept, so the next call tries again.
const std::vector<std::pair<std::uint32_t, ObjectId>>* Container::ReferenceList(ObjectId listId) {
  auto it = m_referenceLists.find(listId);
  if (it != m_referenceLists.end()) return &it->second;
  const std::uint32_t oi = m_toc.FindObject(listId);
  if (oi == kNone) return nullptr;
  const std::uint32_t v = m_toc.objects[oi].firstValue;
  const std::uint64_t size = m_toc.View(v).size;  // checked to be whole records at open
  // Segments may repeat the same bytes; a list longer than the file is not one.
  if (size > m_bytes->Size()) return Fail(kErrBadReferences, {Num(listId)}), nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (!ReadValue(v, 0, bytes.data(), bytes.size(), &got) || got != bytes.size()) return nullptr;
  std::vector<std::pair<std::uint32_t, ObjectId>> list;
  list.reserve(bytes.size() / 8);
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8)
    list.emplace_back(Load32(&bytes[i], false), Load32(&bytes[i + 4], m_label.bigEndian));
  // The stable sort lets the entry stored first win when a key occurs twice, as lower_bound stops
  // at the first match.
  std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
  return &m_referenceLists.emplace(listId, std::move(list)).first->second;
}

bool Container::ResolveReference(std::uint32_t valueIndex, const std::uint8_t key[4], ObjectId* target) {
  if (const ObjectId listId = m_toc.ReferenceListOf(valueIndex); listId != 0) {
    const auto* list = ReferenceList(listId);
    if (!list) return false;
    // Keys are loaded with the same fixed byte order here and in ReferenceList, so they match byte
    // for byte whatever the container's own order; only the object IDs follow the label.
    const std::uint32_t k = Load32(key, false);
    auto it = std::lower_bound(list->begin(), list->end(), k, [](auto& e, std::uint32_t x) { return e.first < x; });
    if (it != list->end() && it->first == k) {
      *target = it->second;
      return true;
    }
  }
  // Without a list entry the key is the object's ID itself, as older containers store it.
  *target = Load32(key, m_label.bigEndian);
  return true;
}

HandleRecord* Container::ObjectHandle(std::uint32_t objectIndex) {
  // Handles are filled in index order up to the one asked for. They live in separately allocated
  // blocks, so adding more never moves a handle already given out.
  while (m_objectHandleCount <= objectIndex) {
    const std::size_t within = m_objectHandleCount % HandleBlock::kEntries;
    if (within == 0) {
      m_objectHandles.push_back(std::make_unique<HandleBlock>());
      m_objectHandles.back()->owner = this;
    }
    m_objectHandles.back()->entries[within].index = static_cast<std::uint32_t>(m_objectHandleCount++);
  }
  return &m_objectHandles[objectIndex / HandleBlock::kEntries]->entries[objectIndex % HandleBlock::kEntries];
}

HandleRecord* Container::IdHandle(std::uint32_t id) {
  const std::uint32_t oi = m_toc.FindObject(id);
  if (oi != kNone) return ObjectHandle(oi);
  // An ID without a stored object still gets a handle, one per ID, so that repeated calls return
  // the same pointer.
  auto& slot = m_bareIdHandles[id];
  if (!slot) {
    slot = std::make_unique<BareIdRecord>();
    slot->owner = this;
    slot->bareId = id;
  }
  return slot.get();
}

HandleRecord* Container::ValueHandle(std::uint32_t valueIndex) {
  auto& slot = m_valueHandles[valueIndex];
  if (!slot) {
    slot = std::make_unique<OwnedHandle>();
    slot->owner = this;
    slot->index = valueIndex;
    // This mark lets the C calls refuse a value handle where an object is expected, and the
    // reverse.
    slot->isValue = 1;
  }
  return slot.get();
}

}  // namespace bento
