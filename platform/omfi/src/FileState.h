// What the toolkit keeps per session and per open file, shared by the files of src/.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bento/Container.h"
#include "omfi/OMToolkit.h"

struct WriteState;

struct ToolkitSessionState {
  std::vector<ToolkitFile*> openFiles;
};

// Four characters packed as they are stored, for quick comparison.
using ClassTag = std::uint32_t;
ClassTag MakeTag(const char* four);
std::string TagText(ClassTag tag);

struct MobEntry {
  UID id;
  ToolkitObject mob;
};

struct PropertySlot {
  std::string name;
  std::uint32_t bentoId = bento::kNone;  // kNone: the file has no such property
};

struct ToolkitFile {
  std::uint32_t magic = 0;
  ToolkitSession* session = nullptr;
  std::unique_ptr<bento::Container> container;
  std::int32_t revision = kOmfRev2x;
  bool omfBigEndian = false;
  bool checkFlag = true;
  bool raw = false;
  ToolkitObject head = nullptr;

  // Property codes: standard ones by their fixed numbers, the file's other names from 300.
  std::unordered_map<std::int32_t, PropertySlot> properties;
  // The slots of the codes looked up so far, by code (entries of the map never move or go).
  std::vector<const PropertySlot*> slotOfCode;
  std::unordered_map<std::uint32_t, std::int32_t> codeOfBentoProperty;
  std::int32_t nextPrivateCode = kFirstFilePrivateProperty;
  // Type codes to the Bento type IDs the file uses for them (a 2.x and a 1.x name).
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> typeIds;
  std::unordered_map<std::uint32_t, std::int32_t> codeOfBentoType;

  // Classes: the tag of each object (0 = not read yet, 1 = unreadable), parents of private classes.
  // Chunked: one tag per object of a file that grows as objects are made, without the doubling copies.
  bento::ChunkedTable<ClassTag> classOf;
  std::unordered_map<ClassTag, ClassTag> privateParent;
  // Answers of IsKindOf, asked for every object a reader looks at: a class and an ancestor
  // in each slot, direct-mapped, cleared when the parents change.
  struct KindAnswer {
    ClassTag cls = 0, ancestor = 0;
    bool is = false;
  };
  std::array<KindAnswer, 256> kindAnswers{};

  std::vector<MobEntry> mobs;  // in list order
  std::unordered_map<std::uint32_t, UID> indexEntryId;  // 1.x: mob object index -> ID of its entry
  std::unordered_set<ToolkitObject> primaryMobs;
  // Mob ID -> the mob a lookup finds (of duplicates, the one listed last).
  struct UIDKey {
    std::size_t operator()(const UID& u) const {
      return std::hash<std::uint64_t>()((std::uint64_t{u.major} << 32 | u.minor) ^ static_cast<std::uint32_t>(u.prefix));
    }
    bool operator()(const UID& a, const UID& b) const {
      return a.prefix == b.prefix && a.major == b.major && a.minor == b.minor;
    }
  };
  std::unordered_map<UID, ToolkitObject, UIDKey, UIDKey> mobById;
  // 1.x tracks: the ID each track is known by (a sound track keeps its label number), and per
  // mob its tracks as (track kind, label, ID) for resolving source clips.
  struct Track1x {
    std::int32_t kind;
    std::int32_t label;
    std::uint32_t id;
  };
  std::unordered_map<std::uint32_t, std::uint32_t> trackId1x;  // track object index -> ID
  std::unordered_map<std::uint32_t, std::vector<Track1x>> tracksOfMob1x;

  // Data kinds: 1.x files have none stored, so they are made up per track kind.
  std::unordered_map<std::string, ToolkitObject> datakindByName;
  std::unordered_map<const void*, std::string> datakindName;

  // Effect definitions by effect ID (the first of the header's list with each ID), filled as far as
  // the list has been looked at. Writes that could change what a lookup finds, other than adding
  // to the end of the list, count in `definitionEdits`, and a lookup then starts again.
  struct DefinitionIndex {
    std::uint64_t edits = 0;
    std::int32_t scanned = 0;
    std::unordered_map<std::string, ToolkitObject> byId;
  };
  DefinitionIndex definitionIndex;
  std::uint64_t definitionEdits = 0;

  // 1.x sequence lengths, worked out once each (a sequence reached again while it is being
  // worked out is a cycle).
  std::unordered_map<std::uint32_t, omfLength_t> sequenceLength1x;

  // Iterators made on this file: closing the file leaves them harmless (walks then fail).
  std::unordered_set<ToolkitIterator*> iterators;

  // The value an object-reference key was last read from, for resolving it.
  std::uint32_t keyValue = bento::kNone;

  // What a created file keeps for writing (null for a file opened for reading).
  std::shared_ptr<WriteState> writer;

  bool v1() const { return revision != kOmfRev2x; }
  bento::Container& c() { return *container; }
};

inline constexpr std::uint32_t kFileMagic = 0x4F4D4649;  // "OMFI"

// Frees a file without finishing it: a created file leaves its target as it was.
omfErr_t DiscardFile(ToolkitFile* file);

// Object handle helpers.
bool IsFileObject(ToolkitFile* file, ToolkitObject obj);
ToolkitObject HandleOfId(ToolkitFile* file, bento::ObjectId id);  // null when not in the file

// Property registry (PropertyRegistry.cpp).
void BuildPropertyRegistry(ToolkitFile* file);
std::uint32_t BentoPropertyOf(ToolkitFile* file, std::int32_t code);
const std::vector<std::uint32_t>& BentoTypesOf(ToolkitFile* file, std::int32_t typeCode);
const char* StandardPropertyName(std::int32_t code);
const char* StandardTypeName(std::int32_t code, bool v1);

// Values (PropertyAccess.cpp): the value of (object, property) stored with one of the types.
omfErr_t FindValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::initializer_list<std::int32_t> types,
                   std::uint32_t* value, std::int32_t* typeFound = nullptr);
omfErr_t FindAnyValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::uint32_t* value);
omfErr_t ReadValueBytes(ToolkitFile* file, std::uint32_t value, std::uint64_t offset, void* buf, std::size_t size);
std::uint64_t ValueSize(ToolkitFile* file, std::uint32_t value);
std::uint16_t Swap16(ToolkitFile* file, const std::uint8_t* p);
std::uint32_t Swap32(ToolkitFile* file, const std::uint8_t* p);
std::uint64_t Swap64(ToolkitFile* file, const std::uint8_t* p);
// Reads the n-th (0-based) reference out of a reference or reference-array value.
omfErr_t ReadReference(ToolkitFile* file, std::uint32_t value, std::uint64_t offset, ToolkitObject* out);

// Classes (ClassDictionary.cpp).
ClassTag ClassOf(ToolkitFile* file, ToolkitObject obj);
bool IsKindOf(ToolkitFile* file, ClassTag cls, ClassTag ancestor);
void LoadClassDictionary(ToolkitFile* file);

// Mob table (Mobs.cpp).
void BuildMobTable(ToolkitFile* file);

// Data kinds (Datakinds.cpp).
void BuildDatakinds(ToolkitFile* file);
ToolkitObject DatakindForTrackKind(ToolkitFile* file, std::int32_t trackKind);
const char* DatakindNameOf(ToolkitFile* file, ToolkitObject datakind);

// Iterators (Iterators.cpp).
enum class IterKind { kNone, kMobs, kTracks, kSequence, kEffectSlots, kNestSlots, kAlternates, kPoints, kProperties, kLocators };
struct ToolkitIterator {
  std::uint32_t magic = 0;
  ToolkitFile* file = nullptr;
  IterKind kind = IterKind::kNone;
  ToolkitObject owner = nullptr;
  std::int32_t next = 0;          // next index
  std::int32_t count = -1;        // -1: not started
  omfPosition_t position = 0;     // sequence walks
  omfLength_t pendingOverlap = 0;
  std::uint32_t valueCursor = bento::kNone;  // property walks
};
inline constexpr std::uint32_t kIterMagic = 0x49544552;  // "ITER"
bool IterUsable(ToolkitIterator* iter);
