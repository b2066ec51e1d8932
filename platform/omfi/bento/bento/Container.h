// A Bento container: opened from an existing file (read) or created (write). Both kinds hold the
// same model of objects, values and segments, so a created container can be read back while it
// is being written. Errors go to the container's handler and the call fails; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bento/ByteSource.h"
#include "bento/ContainerErrors.h"
#include "bento/ContainerLabel.h"
#include "bento/TocModel.h"

namespace bento {

class Container;

// Leaves the elements a vector grows by as they are, for a buffer that is always written before
// it is read.
template <typename T>
struct UnclearedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <typename U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// What a CMObject or CMValue handle points at: one record per stored object or value, made on
// first use and kept until the container goes, so a handle's value never changes. There is one
// per object, so an object's record takes its ID from the object rather than holding it, and its
// container from the block of records it lies in (HandleBlock); the rarer value and bare-ID
// records hold their container themselves (OwnedHandle).
struct HandleRecord {
  std::uint32_t index = kNone;  // object index (objects) or value index (values); kNone for a bare ID
  std::uint32_t isValue : 1 = 0;
  std::uint32_t uses : 31 = 0;

  inline Container* container() const;
  // The object, property or type ID (0 for a value).
  inline std::uint32_t id() const;
  void Use() {
    if (uses != 0x7FFFFFFFu) ++uses;
  }
};

// A value's or a bare ID's record.
struct OwnedHandle : HandleRecord {
  Container* owner = nullptr;
};

// A property or type ID that names no object in the table.
struct BareIdRecord : OwnedHandle {
  std::uint32_t bareId = 0;
};

// The object records, in blocks aligned to their size so that a record finds its block, and the
// block's container, from its own address.
inline constexpr std::size_t kHandleBlockBytes = 8192;
struct alignas(kHandleBlockBytes) HandleBlock {
  static constexpr std::size_t kEntries = (kHandleBlockBytes - sizeof(Container*)) / sizeof(HandleRecord);
  Container* owner = nullptr;
  HandleRecord entries[kEntries];

  static const HandleBlock* Of(const HandleRecord* r) {
    return reinterpret_cast<const HandleBlock*>(reinterpret_cast<std::uintptr_t>(r) & ~(std::uintptr_t{kHandleBlockBytes} - 1));
  }
};
static_assert(sizeof(HandleBlock) == kHandleBlockBytes);

// A position inside a value kept between reads, so that reading a long value in order does not
// walk its segment list from the start each time.
struct ValueCursor {
  std::uint32_t value = kNone;
  std::uint32_t segment = kNone;
  std::uint64_t segmentStart = 0;  // logical offset of `segment` in the value
};

class Container {
 public:
  ~Container();  // a created container that was not closed leaves its target untouched
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // Reading. `name` is the container's name in error texts.
  static std::unique_ptr<Container> Open(std::unique_ptr<ByteSource> bytes, const std::string& name,
                                         ErrorHandler handler);
  static std::unique_ptr<Container> OpenFile(const std::string& path, ErrorHandler handler);

  // Writing to a temporary file beside `path`, moved over `path` only by a successful Close.
  // `labelFlags` go into the label (0x0101 for OMF 2.x files).
  static std::unique_ptr<Container> Create(const std::string& path, std::uint16_t labelFlags,
                                           ErrorHandler handler);

  // A created container: writes the TOC and the label and puts the file in place. A read one:
  // just releases the file. Either way the container cannot be used afterwards.
  bool Close();

  const std::string& name() const { return m_name; }
  bool writable() const { return m_writable; }
  bool closed() const { return m_closed; }
  const ContainerLabel& label() const { return m_label; }
  int tocFormat() const { return m_writable ? 1 : (m_label.major == 1 ? 1 : 2); }
  bool bigEndian() const { return m_label.bigEndian; }
  std::uint64_t fileSize() const;
  int lastError() const { return m_lastError; }
  const std::string& lastErrorText() const { return m_lastErrorText; }

  // Objects, in the order the TOC lists them (index = handle-stable position).
  std::uint32_t ObjectCount() const { return static_cast<std::uint32_t>(m_toc.objects.size()); }
  const Object& ObjectAt(std::uint32_t index) const { return m_toc.objects[index]; }
  std::uint32_t FindObject(ObjectId id) const { return m_toc.FindObject(id); }

  // Values of an object, in TOC order: FirstValue, then ValueAt(v).next until kNone.
  std::uint32_t FirstValue(std::uint32_t objectIndex) const { return m_toc.objects[objectIndex].firstValue; }
  Value ValueAt(std::uint32_t valueIndex) const { return m_toc.View(valueIndex); }
  // The parts of ValueAt a search of an object's values asks for, without the rest.
  PropertyId PropertyAt(std::uint32_t valueIndex) const { return m_toc.PropertyOf(m_toc.values[valueIndex]); }
  TypeId TypeAt(std::uint32_t valueIndex) const { return m_toc.TypeOf(m_toc.values[valueIndex]); }
  std::uint32_t NextValue(std::uint32_t valueIndex) const { return m_toc.NextOf(valueIndex); }
  std::uint32_t FindValue(std::uint32_t objectIndex, PropertyId property, TypeId type) const {
    return m_toc.FindValue(objectIndex, property, type);
  }
  std::vector<Segment> ValueSegments(std::uint32_t valueIndex) const;
  // The object recording the references inside a value, 0 when it has none.
  ObjectId ReferenceListOf(std::uint32_t valueIndex) const { return m_toc.ReferenceListOf(valueIndex); }
  // Reads up to `size` bytes at `offset` of the value; `*got` is short only at the value's end.
  bool ReadValue(std::uint32_t valueIndex, std::uint64_t offset, void* data, std::size_t size, std::size_t* got,
                 ValueCursor* cursor = nullptr);

  // Global names of property and type objects.
  const char* GlobalName(std::uint32_t id) const;  // null when it has none
  std::uint32_t FindGlobalName(std::string_view name) const;  // kNone when no object has it

  // The object a 4-byte reference key stored inside a value stands for.
  bool ResolveReference(std::uint32_t valueIndex, const std::uint8_t key[4], ObjectId* target);

  // Writing. IDs come from the seed unless given (a given ID must be unused and a user ID).
  ObjectId NewObject();
  bool NewObjectWithId(ObjectId id);
  PropertyId DefineProperty(const std::string& name, ObjectId id = 0);  // 0 on failure
  TypeId DefineType(const std::string& name, ObjectId id = 0);
  // Replaces the whole value (making it when absent); values of up to 4 bytes go into the TOC
  // when `allowImmediate`. Returns the value index, kNone on failure.
  std::uint32_t SetValue(ObjectId object, PropertyId property, TypeId type, const void* data, std::size_t size,
                         bool allowImmediate = true);
  // Appends data to a value; it is written to the file at once, never held whole.
  bool AppendValue(std::uint32_t valueIndex, const void* data, std::size_t size);
  // Appends `size` bytes that the caller writes at the returned place (until the next call on the
  // container), for data made while it goes in rather than copied; null on failure.
  std::uint8_t* AppendValueInPlace(std::uint32_t valueIndex, std::size_t size);
  // Room for up to `size` bytes at the end of the data, which the caller fills before its next
  // call on the container; CommitRoom then appends the first `filled` of them to the value.
  // Bytes made in place (picked, turned) need no copy, and a short fill leaves nothing behind.
  std::uint8_t* AppendRoom(std::uint32_t valueIndex, std::size_t size);
  bool CommitRoom(std::uint32_t valueIndex, std::size_t filled);
  // Extends a value by `size` zero bytes that are not written (the file may stay sparse there).
  bool ReserveValue(std::uint32_t valueIndex, std::uint64_t size);
  // Overwrites `size` bytes of a value at `offset` in place; the range must lie inside the value.
  bool PatchValue(std::uint32_t valueIndex, std::uint64_t offset, const void* data, std::size_t size);
  // Takes a value out of its object; it is not written and not found again.
  bool RemoveValue(std::uint32_t objectIndex, std::uint32_t valueIndex);

  // Stable handle records for the C-style value calls.
  HandleRecord* ObjectHandle(std::uint32_t objectIndex);
  HandleRecord* IdHandle(std::uint32_t id);  // a property or type, defined in the file or standard
  HandleRecord* ValueHandle(std::uint32_t valueIndex);

  // Reports an error through the handler (also used by the layers above for their own faults).
  bool Fail(int code, std::initializer_list<std::string> inserts = {});

 private:
  Container(std::string name, ErrorHandler handler);
  bool Load();
  bool ClassifyObjects();
  bool CollectNames();
  bool MergeRepeatedValues();
  const std::vector<std::pair<std::uint32_t, ObjectId>>* ReferenceList(ObjectId listId);
  ObjectId TakeId(ObjectId requested);
  PropertyId Define(const std::string& name, ObjectId id, PropertyId nameProperty, ObjectKind kind);
  bool Append(const void* data, std::size_t size);
  std::uint8_t* AppendSpace(std::size_t size);
  void DropRoom();
  bool AddToValue(std::uint32_t valueIndex, std::uint64_t at, std::size_t size);
  bool Flush();
  bool WriteAll(std::uint64_t offset, const void* data, std::size_t size);
  bool ReadStored(std::uint64_t offset, std::uint8_t* out, std::size_t size);
  void SeekSegment(std::uint32_t valueIndex, std::uint64_t offset, std::uint32_t* segment, std::uint64_t* start);
  bool FinishWrite();

  std::string m_name;
  ErrorHandler m_handler;
  std::unique_ptr<ByteSource> m_bytes;
  ContainerLabel m_label;
  TocModel m_toc;
  int m_lastError = 0;
  std::string m_lastErrorText;
  bool m_closed = false;

  // Global names: read ones live in one arena, defined ones each in their own string.
  std::string m_nameArena;
  std::unordered_map<std::uint32_t, const char*> m_nameOf;
  std::unordered_map<std::string_view, std::uint32_t> m_idOf;
  std::vector<std::unique_ptr<std::string>> m_definedNames;  // names defined while writing

  std::unordered_map<ObjectId, std::vector<std::pair<std::uint32_t, ObjectId>>> m_referenceLists;

  // Where each segment of a long value starts, for reads in the middle of it (a list of a hundred
  // thousand references appended one by one has as many segments). Made on first use; the
  // value's first segment, count and size tell whether it still describes the value.
  struct SegmentIndex {
    std::uint32_t first = kNone;
    std::uint32_t count = 0;
    std::uint64_t size = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;  // logical start, segment
  };
  std::unordered_map<std::uint32_t, SegmentIndex> m_segmentIndex;
  std::vector<std::unique_ptr<HandleBlock>> m_objectHandles;  // by object index, made up to the highest asked for
  std::size_t m_objectHandleCount = 0;
  std::unordered_map<std::uint32_t, std::unique_ptr<OwnedHandle>> m_valueHandles;  // by value index
  std::unordered_map<std::uint32_t, std::unique_ptr<BareIdRecord>> m_bareIdHandles;  // by ID

  // Writing.
  bool m_writable = false;
  std::string m_target, m_temporary;
  std::uint16_t m_labelFlags = 0;
  ObjectId m_seed = kFirstUserId;
  std::uint64_t m_end = 0;  // logical end of the data written so far
  // Appended bytes not yet in the file, ending at m_end; grown without clearing, for in-place appends.
  std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>> m_pending;
  std::size_t m_room = 0;  // bytes the open room holds at the end of m_pending
  std::uint32_t m_roomValue = 0;
  bool m_roomOpen = false;
};

inline Container* HandleRecord::container() const {
  if (isValue || index == kNone) return static_cast<const OwnedHandle*>(this)->owner;
  return HandleBlock::Of(this)->owner;
}

inline std::uint32_t HandleRecord::id() const {
  if (isValue) return 0;
  if (index == kNone) return static_cast<const BareIdRecord*>(this)->bareId;
  return container()->ObjectAt(index).id;
}

}  // namespace bento
