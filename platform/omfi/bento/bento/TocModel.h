// The in-memory table of contents: objects, their values and the values' segments, kept in flat
// arrays linked by index so that a million entries cost a few tens of bytes each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bento/IndexMap.h"

namespace bento {

using ObjectId = std::uint32_t;
using PropertyId = std::uint32_t;
using TypeId = std::uint32_t;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Standard object, property and type IDs.
inline constexpr ObjectId kTocObjectId = 1;
inline constexpr PropertyId kPropTocSeed = 2, kPropTocMinSeed = 3, kPropTocObject = 4, kPropTocContainer = 5,
                            kPropTocDeleted = 6, kPropTocNewValues = 8, kPropTocTarget = 9;
inline constexpr TypeId kTypeTocValue = 19;
inline constexpr TypeId kTypeAscii7 = 21, kTypeAscii8 = 22;
inline constexpr PropertyId kPropTypeName = 23, kPropPropertyName = 24;
inline constexpr PropertyId kPropReferences = 31;
inline constexpr TypeId kTypeReferenceData = 32;
inline constexpr ObjectId kFirstUserId = 0x00010000;

enum class ObjectKind : std::uint32_t { kApplication, kPropertyDefinition, kTypeDefinition, kReferenceList };

struct Segment {
  std::uint64_t offset = 0;  // file offset, or the immediate bytes themselves
  std::uint64_t length = 0;
  std::uint32_t next = kNone;
  bool immediate = false;
};

// A value as its readers see it.
struct Value {
  PropertyId property = 0;
  TypeId type = 0;
  std::uint32_t next = kNone;  // next value of the same object
  std::uint32_t segmentCount = 0;
  std::uint64_t size = 0;
};

// A value as the table keeps it. Most values have a single segment, which the record holds
// itself; a value with more, or with one whose offset or length the record cannot hold, keeps its
// size and the ends of its segment list in a spill record. A file names few distinct (property,
// type) pairs, so the record keeps the pair's index; an object's values mostly follow one another
// in the table, so a record notes only whether its next value is the following record and the
// table keeps the rare other links aside. A file of many clips holds millions of these, so every
// field is cut to what a real file needs and the record packs into 12 bytes.
struct ValueRecord {
  std::uint32_t whereLow = 0;  // the single segment's offset or immediate bytes, or the spill record's index
  std::uint32_t whereHigh : 12 = 0;
  std::uint32_t pair : 20 = 0;  // in TocModel's (property, type) pairs
  std::uint32_t single : 1 = 0;
  std::uint32_t spilled : 1 = 0;
  std::uint32_t immediate : 1 = 0;  // of the single segment
  std::uint32_t removed : 1 = 0;
  std::uint32_t nextFollows : 1 = 0;  // the next value of the same object is the following record
  std::uint32_t nextAside : 1 = 0;    // it is elsewhere, as TocModel's far links say
  std::uint32_t length : 26 = 0;  // of the single segment

  std::uint64_t where() const { return (std::uint64_t{whereHigh} << 32) | whereLow; }
  void setWhere(std::uint64_t w) {
    whereLow = static_cast<std::uint32_t>(w);
    whereHigh = static_cast<std::uint32_t>(w >> 32) & 0xFFFu;
  }
};
static_assert(sizeof(ValueRecord) == 12);
inline constexpr std::uint32_t kMaxPairs = std::uint32_t{1} << 20;
// The largest single-segment offset a record holds itself (16 TiB).
inline constexpr std::uint64_t kMaxInlineWhere = (std::uint64_t{1} << 44) - 1;

// A 64-bit number kept as two halves, so that the records holding one pack at 4 bytes.
struct Split64 {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  Split64() = default;
  Split64(std::uint64_t v) : low(static_cast<std::uint32_t>(v)), high(static_cast<std::uint32_t>(v >> 32)) {}
  operator std::uint64_t() const { return (std::uint64_t{high} << 32) | low; }
  Split64& operator+=(std::uint64_t v) { return *this = std::uint64_t{*this} + v; }
};

// A segment as the table keeps it, in 16 bytes: an offset and a length of 48 and 47 bits (no file
// comes near either), the immediate flag beside them.
struct SegmentRecord {
  std::uint32_t offsetLow = 0;
  std::uint32_t lengthLow = 0;
  std::uint32_t offsetHigh : 16 = 0;
  std::uint32_t lengthHigh : 15 = 0;
  std::uint32_t immediate : 1 = 0;
  std::uint32_t next = kNone;

  std::uint64_t offset() const { return (std::uint64_t{offsetHigh} << 32) | offsetLow; }
  void setOffset(std::uint64_t o) {
    offsetLow = static_cast<std::uint32_t>(o);
    offsetHigh = static_cast<std::uint32_t>(o >> 32) & 0xFFFFu;
  }
  std::uint64_t length() const { return (std::uint64_t{lengthHigh} << 32) | lengthLow; }
  void setLength(std::uint64_t n) {
    lengthLow = static_cast<std::uint32_t>(n);
    lengthHigh = static_cast<std::uint32_t>(n >> 32) & 0x7FFFu;
  }
  static SegmentRecord From(const Segment& s) {
    SegmentRecord r;
    r.setOffset(s.offset);
    r.setLength(s.length);
    r.immediate = s.immediate;
    r.next = s.next;
    return r;
  }
  Segment View() const { return Segment{offset(), length(), next, immediate != 0}; }
};
static_assert(sizeof(SegmentRecord) == 16);
inline constexpr std::uint64_t kMaxSegmentLength = (std::uint64_t{1} << 47) - 1;
inline constexpr std::uint64_t kMaxSegmentOffset = (std::uint64_t{1} << 48) - 1;

struct SpilledSegments {
  Split64 size;
  std::uint32_t first = kNone;
  std::uint32_t last = kNone;
  std::uint32_t count = 0;
};

// The segment index that stands for a value's own single segment.
inline constexpr std::uint32_t kInlineSegment = 0xFFFFFFFEu;
inline constexpr std::uint32_t kMaxSegmentsPerValue = 0xFFFFFFF0u;
inline constexpr std::uint64_t kMaxInlineLength = (std::uint64_t{1} << 26) - 1;

// The kind shares the count's word (of the same type, so that MinGW's layout packs them too).
struct Object {
  ObjectId id = 0;
  std::uint32_t firstValue = kNone;
  std::uint32_t lastValue = kNone;
  std::uint32_t valueCount : 30 = 0;
  ObjectKind kind : 2 = ObjectKind::kApplication;
};
inline constexpr std::uint32_t kMaxValuesPerObject = (std::uint32_t{1} << 30) - 1;

// A table that grows by fixed chunks: it holds at most one chunk more than its entries, where a
// doubling array holds up to twice its entries (three times while it moves them), and entries
// never move.
template <typename T>
class ChunkedTable {
 public:
  static constexpr std::size_t kChunkEntries = 1024;

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T& operator[](std::size_t i) { return m_chunks[i / kChunkEntries][i % kChunkEntries]; }
  const T& operator[](std::size_t i) const { return m_chunks[i / kChunkEntries][i % kChunkEntries]; }
  T& back() { return (*this)[m_size - 1]; }
  const T& back() const { return (*this)[m_size - 1]; }
  void push_back(const T& entry) {
    if (m_size == m_chunks.size() * kChunkEntries) m_chunks.push_back(std::make_unique<T[]>(kChunkEntries));
    (*this)[m_size++] = entry;
  }
  // Grows to `n` entries of `fill`, or drops the entries from `n` on.
  void resize(std::size_t n, const T& fill) {
    while (m_size < n) push_back(fill);
    m_size = n;
    m_chunks.resize((n + kChunkEntries - 1) / kChunkEntries);
  }
  void assign(std::size_t n, const T& fill) {
    m_chunks.clear();
    m_size = 0;
    resize(n, fill);
  }

  template <typename Table, typename Entry>
  class Iterator {
   public:
    Iterator(Table* table, std::size_t i) : m_table(table), m_i(i) {}
    Entry& operator*() const { return (*m_table)[m_i]; }
    Iterator& operator++() {
      ++m_i;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return m_i != other.m_i; }

   private:
    Table* m_table;
    std::size_t m_i;
  };
  Iterator<ChunkedTable, T> begin() { return {this, 0}; }
  Iterator<ChunkedTable, T> end() { return {this, m_size}; }
  Iterator<const ChunkedTable, const T> begin() const { return {this, 0}; }
  Iterator<const ChunkedTable, const T> end() const { return {this, m_size}; }

 private:
  std::vector<std::unique_ptr<T[]>> m_chunks;
  std::size_t m_size = 0;
};

struct TocModel {
  ChunkedTable<Object> objects;
  ChunkedTable<ValueRecord> values;
  ChunkedTable<SegmentRecord> segments;
  ChunkedTable<SpilledSegments> spills;

  // Index of the object with `id`, kNone when there is none.
  std::uint32_t FindObject(ObjectId id) const {
    if (m_sorted) {
      // Writers hand out IDs one after another: an object is most often where its ID says,
      // counted from the last object (the definitions before the first user ID leave a gap).
      if (!objects.empty() && id <= objects.back().id && objects.back().id - id < objects.size()) {
        const std::size_t guess = objects.size() - 1 - (objects.back().id - id);
        if (objects[guess].id == id) return static_cast<std::uint32_t>(guess);
      }
      std::size_t lo = 0, hi = objects.size();
      while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (objects[mid].id < id) lo = mid + 1; else hi = mid;
      }
      return lo < objects.size() && objects[lo].id == id ? static_cast<std::uint32_t>(lo) : kNone;
    }
    auto it = m_byId.find(id);
    return it == m_byId.end() ? kNone : it->second;
  }

  // The object with `id`, made when it does not exist yet.
  std::uint32_t ObjectFor(ObjectId id) {
    if (!objects.empty() && objects.back().id == id) return static_cast<std::uint32_t>(objects.size() - 1);
    const bool beyond = m_sorted && (objects.empty() || id > objects.back().id);
    if (!beyond)
      if (std::uint32_t found = FindObject(id); found != kNone) return found;
    if (m_sorted && !objects.empty() && id < objects.back().id) {
      m_sorted = false;
      for (std::uint32_t i = 0; i < objects.size(); ++i) m_byId.emplace(objects[i].id, i);
    }
    const auto index = static_cast<std::uint32_t>(objects.size());
    objects.push_back(Object{id});
    if (!m_sorted) m_byId.emplace(id, index);
    return index;
  }

  // kNone when the object has as many values as it may.
  std::uint32_t AddValue(std::uint32_t objectIndex, PropertyId property, TypeId type) {
    if (objects[objectIndex].valueCount >= kMaxValuesPerObject) return kNone;
    const std::uint32_t pair = PairFor(property, type);
    if (pair == kNone) return kNone;
    const auto index = static_cast<std::uint32_t>(values.size());
    ValueRecord v;
    v.pair = pair;
    values.push_back(v);
    Object& o = objects[objectIndex];
    if (o.lastValue == kNone) o.firstValue = index; else SetNext(o.lastValue, index);
    o.lastValue = index;
    ++o.valueCount;
    return index;
  }

  std::uint32_t SegmentCount(const ValueRecord& v) const { return v.spilled ? spills[v.where()].count : v.single; }
  std::uint64_t SizeOf(const ValueRecord& v) const { return v.spilled ? std::uint64_t{spills[v.where()].size} : v.length; }
  Value View(std::uint32_t valueIndex) const {
    const ValueRecord& v = values[valueIndex];
    return Value{PropertyOf(v), TypeOf(v), NextOf(valueIndex), SegmentCount(v), SizeOf(v)};
  }

  // The next value of the same object, kNone after its last.
  std::uint32_t NextOf(std::uint32_t valueIndex) const {
    const ValueRecord& v = values[valueIndex];
    if (v.nextFollows) return valueIndex + 1;
    return v.nextAside ? m_farNext.Find(valueIndex) : kNone;
  }
  void SetNext(std::uint32_t valueIndex, std::uint32_t next) {
    ValueRecord& v = values[valueIndex];
    if (v.nextAside) m_farNext.Erase(valueIndex);
    v.nextFollows = next != kNone && next == valueIndex + 1;
    v.nextAside = next != kNone && next != valueIndex + 1;
    if (v.nextAside) m_farNext.Set(valueIndex, next);
  }

  // False when the value's size would no longer fit 64 bits, or it has as many segments as it may.
  bool AddSegment(std::uint32_t valueIndex, const Segment& s) {
    ValueRecord& v = values[valueIndex];
    if (SizeOf(v) > UINT64_MAX - s.length || SegmentCount(v) >= kMaxSegmentsPerValue) return false;
    if (s.length > kMaxSegmentLength || s.offset > kMaxSegmentOffset) return false;
    if (!v.spilled && !v.single && s.length <= kMaxInlineLength && s.offset <= kMaxInlineWhere) {
      v.setWhere(s.offset);
      v.length = static_cast<std::uint32_t>(s.length);
      v.immediate = s.immediate;
      v.single = 1;
      return true;
    }
    SpilledSegments& spill = Spill(v);
    const auto index = static_cast<std::uint32_t>(segments.size());
    Segment linked = s;
    linked.next = kNone;
    segments.push_back(SegmentRecord::From(linked));
    if (spill.last == kNone) spill.first = index; else segments[spill.last].next = index;
    spill.last = index;
    ++spill.count;
    spill.size += s.length;
    return true;
  }

  // Drops a value's segments (their bytes stay where they are in the file).
  void ClearSegments(std::uint32_t valueIndex) {
    ValueRecord& v = values[valueIndex];
    if (v.spilled) spills[v.where()] = SpilledSegments{};  // kept for the value's next segments
    else v.setWhere(0);
    v.length = 0;
    v.single = 0;
    v.immediate = 0;
  }

  // The segments of a value in order: FirstSegment, then NextSegment until kNone.
  std::uint32_t FirstSegment(const ValueRecord& v) const {
    if (v.spilled) return spills[v.where()].first;
    return v.single ? kInlineSegment : kNone;
  }
  std::uint32_t LastSegment(const ValueRecord& v) const {
    if (v.spilled) return spills[v.where()].last;
    return v.single ? kInlineSegment : kNone;
  }
  std::uint32_t NextSegment(std::uint32_t s) const { return s == kInlineSegment ? kNone : segments[s].next; }
  Segment SegmentAt(const ValueRecord& v, std::uint32_t s) const {
    return s == kInlineSegment ? Segment{v.where(), v.length, kNone, v.immediate != 0} : segments[s].View();
  }
  // Grows the value's last segment, which is stored, by `size` bytes; false as AddSegment.
  bool ExtendLast(ValueRecord& v, std::uint64_t size) {
    if (SizeOf(v) > UINT64_MAX - size) return false;
    if (v.single && v.length + size <= kMaxInlineLength) {
      v.length = static_cast<std::uint32_t>(v.length + size);
      return true;
    }
    SpilledSegments& spill = Spill(v);
    SegmentRecord& last = segments[spill.last];
    if (last.length() > kMaxSegmentLength - size) return false;
    last.setLength(last.length() + size);
    spill.size += size;
    return true;
  }
  void SetImmediate(ValueRecord& v, std::uint32_t s, std::uint64_t bytes) {
    if (s == kInlineSegment) v.setWhere(bytes); else segments[s].setOffset(bytes);
  }

  // The object recording the references inside a value, 0 for none. Values are decoded in
  // order, so the few that have one are kept sorted by value index.
  void SetReferenceList(std::uint32_t valueIndex, ObjectId list) {
    if (!m_referenceLists.empty() && m_referenceLists.back().first == valueIndex) m_referenceLists.back().second = list;
    else m_referenceLists.emplace_back(valueIndex, list);
  }
  ObjectId ReferenceListOf(std::uint32_t valueIndex) const {
    auto it = std::lower_bound(m_referenceLists.begin(), m_referenceLists.end(), valueIndex,
                               [](const auto& e, std::uint32_t v) { return e.first < v; });
    return it != m_referenceLists.end() && it->first == valueIndex ? it->second : 0;
  }
  const std::vector<std::pair<std::uint32_t, ObjectId>>& referenceLists() const { return m_referenceLists; }

  std::uint32_t FindValue(std::uint32_t objectIndex, PropertyId property, TypeId type) const {
    auto it = m_pairIndex.find(PairKey(property, type));
    if (it == m_pairIndex.end()) return kNone;
    for (std::uint32_t v = objects[objectIndex].firstValue; v != kNone; v = NextOf(v))
      if (values[v].pair == it->second) return v;
    return kNone;
  }

  std::size_t PairCount() const { return m_pairs.size(); }
  std::pair<PropertyId, TypeId> PairAt(std::size_t i) const { return m_pairs[i]; }
  PropertyId PropertyOf(const ValueRecord& v) const { return m_pairs[v.pair].first; }
  TypeId TypeOf(const ValueRecord& v) const { return m_pairs[v.pair].second; }

  // After reading: the objects in ascending ID order become searchable by binary search.
  bool sorted() const { return m_sorted; }

 private:
  // The value's spill record, made (with its single segment moved into the list) if need be.
  SpilledSegments& Spill(ValueRecord& v) {
    if (v.spilled) return spills[v.where()];
    SpilledSegments spill;
    if (v.single) {
      spill.first = spill.last = static_cast<std::uint32_t>(segments.size());
      segments.push_back(SegmentRecord::From(Segment{v.where(), v.length, kNone, v.immediate != 0}));
      spill.count = 1;
      spill.size = v.length;
    }
    v.setWhere(spills.size());
    v.length = 0;
    v.single = 0;
    v.immediate = 0;
    v.spilled = 1;
    spills.push_back(spill);
    return spills.back();
  }

  static std::uint64_t PairKey(PropertyId property, TypeId type) { return (std::uint64_t{property} << 32) | type; }
  // kNone when the pair is new and the table has as many as a record can name.
  std::uint32_t PairFor(PropertyId property, TypeId type) {
    if (!m_pairs.empty() && m_pairs[m_lastPair] == std::pair(property, type)) return m_lastPair;
    // Looked up before anything is made: a node made for a pair already known costs an allocation.
    if (auto it = m_pairIndex.find(PairKey(property, type)); it != m_pairIndex.end()) return m_lastPair = it->second;
    if (m_pairs.size() >= kMaxPairs) return kNone;
    const auto index = static_cast<std::uint32_t>(m_pairs.size());
    m_pairIndex.emplace(PairKey(property, type), index);
    m_pairs.emplace_back(property, type);
    return m_lastPair = index;
  }

  std::vector<std::pair<PropertyId, TypeId>> m_pairs;
  std::unordered_map<std::uint64_t, std::uint32_t> m_pairIndex;
  std::uint32_t m_lastPair = 0;
  IndexMap m_farNext;  // value index, its next value
  bool m_sorted = true;
  std::unordered_map<ObjectId, std::uint32_t> m_byId;
  std::vector<std::pair<std::uint32_t, ObjectId>> m_referenceLists;  // value index, list object
};

}  // namespace bento
