// Storing property values in a created file: the class and type checks that keep the file
// valid, names defined in the container on first use, references with their counts, and the
// typed puts built on them.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "WriteState.h"
#include "bento/Endian.h"

namespace {

// Pairs a standard property's numeric code with the code of the type its values are declared to
// have. It only feeds the lookup table built below, and puts never scan these pairs.
struct DeclaredType {
  std::int32_t code;
  std::int32_t type;
};

// The standard property list applies this macro to each entry. The id and name are dropped and the
// type gets its prefix, so an entry whose type is Length yields omfi_Length.
#define OMF_DECLARED_TYPE(code, id, name, type) {code, omfi_##type},
constexpr DeclaredType kDeclared[] = {OMF_STANDARD_PROPERTIES(OMF_DECLARED_TYPE)};
#undef OMF_DECLARED_TYPE

// Standard names that belong to 1.x files only, although their class part names a 2.x class.
constexpr std::int32_t kOnly1x[] = {
    OMFI_CLSD_ClassID,     OMFI_CLSD_Version,        OMFI_CPNT_EffectID,       OMFI_CPNT_Precomputed,
    OMFI_CPNT_TrackKind,   OMFI_CPNT_EditRate,       OMFI_CPNT_Name,           OMFI_CPNT_Attributes,
    OMFI_ECCP_StartEC,     OMFI_MDES_MobKind,        OMFI_MOBJ_UsageCode,      OMFI_MOBJ_StartPosition,
    OMFI_MOBJ_PhysicalMedia, OMFI_SCLP_SourceTrack,  OMFI_SCLP_SourcePosition, OMFI_SLCT_IsGanged,
    OMFI_SLCT_SelectedTrack, OMFI_TCCP_Flags,        OMFI_TCCP_StartTC,        OMFI_MACL_VRef,
    OMFI_AIFC_MobID,       OMFI_AIFC_Data,           OMFI_WAVE_MobID,          OMFI_WAVE_Data,
};

// The declared types by code, looked up on every put: the standard codes are small numbers.
constexpr std::int32_t kLargestStandardCode = [] {
  // Found at compile time so that the table below has a slot for the highest code. A new entry in
  // the standard list resizes the table without any edit here.
  std::int32_t largest = 0;
  for (const DeclaredType& d : kDeclared) largest = std::max(largest, d.code);
  return largest;
}();

// A slot left at 0 means that no type is declared, which TypeFits takes as "any type". Where two
// entries share a code, the first one keeps the slot.
constexpr auto kDeclaredByCode = [] {
  std::array<std::int32_t, kLargestStandardCode + 1> byCode{};
  for (const DeclaredType& d : kDeclared)
    if (d.code >= 0 && byCode[static_cast<std::size_t>(d.code)] == 0) byCode[static_cast<std::size_t>(d.code)] = d.type;
  return byCode;
}();

// Negative codes and codes past the table answer 0, the same as gaps inside it. The range test
// must come before the index, since private codes need not lie within the table.
std::int32_t DeclaredTypeOf(std::int32_t prop) {
  return prop >= 0 && prop <= kLargestStandardCode ? kDeclaredByCode[static_cast<std::size_t>(prop)] : 0;
}

// Only the general length and position types accept a narrower or wider form. A property declared
// omfi_Length takes omfi_Length32 or omfi_Length64 but not omfi_Position32, although both 32-bit
// forms have four bytes.
bool TypeFits(std::int32_t declared, std::int32_t given) {
  if (declared == 0 || declared == given) return true;  // private properties take any type
  if (declared == omfi_Length) return given == omfi_Length32 || given == omfi_Length64;
  if (declared == omfi_Position) return given == omfi_Position32 || given == omfi_Position64;
  return false;
}

// The file's own table is asked first, so a private property resolves by the name held in its
// slot. The pointer may lead into that slot's string, so copy the text before anything that can
// change the table. Null means the code is unknown to both the file and the standard set.
const char* NameOf(ToolkitFile* file, std::int32_t prop) {
  auto it = file->properties.find(prop);
  if (it != file->properties.end()) return it->second.name.c_str();
  return StandardPropertyName(prop);
}

// "OMFI:<class>:<name>": only objects of that class or a class derived from it hold it.
omfErr_t CheckClass(ToolkitFile* file, ToolkitObject obj, std::int32_t prop) {
  const char* name = NameOf(file, prop);
  if (!name) return OM_ERR_BADPROP;
  if (std::find(std::begin(kOnly1x), std::end(kOnly1x), prop) != std::end(kOnly1x)) return OM_ERR_PROP_NOT_IN_CLASS;
  const std::string_view n(name);
  // The shortest acceptable name has 11 characters: "OMFI:" takes five, the class four, the second
  // colon sits at index 9, and at least one character follows. This test also guarantees that the
  // four class characters read at offset 5 below exist.
  if (n.size() < 11 || n.substr(0, 5) != "OMFI:" || n[9] != ':') return OM_ERR_PROP_NOT_IN_CLASS;
  const ClassTag cls = ClassOf(file, obj);
  if (cls == 0) return OM_ERR_BADCLASS;
  // For "OMFI:CPNT:Length" the tag is made from "CPNT", so the put passes for a CPNT object and
  // for any class derived from it.
  if (!IsKindOf(file, cls, MakeTag(name + 5))) return OM_ERR_PROP_NOT_IN_CLASS;
  return OM_ERR_NONE;
}

// Gives the container's ID for a property code, defining the name when the file does not have it
// yet. Callers run their class and type checks first, so a refused put adds no name to the
// container.
std::uint32_t BentoProperty(ToolkitFile* file, std::int32_t prop) {
  std::uint32_t id = BentoPropertyOf(file, prop);
  if (id != bento::kNone) return id;
  const char* name = NameOf(file, prop);
  if (!name) return bento::kNone;
  const std::string text = name;  // the slot's own string may move when the table grows
  id = file->c().DefineProperty(text);
  if (id == 0) return bento::kNone;
  // Fills the slot a private code already has, or makes one for a standard code used for the first
  // time. Both directions of the mapping are set together, so the next put finds the ID instead of
  // defining the name again.
  PropertySlot& slot = file->properties[prop];
  slot.name = text;
  slot.bentoId = id;
  file->codeOfBentoProperty[id] = prop;
  return id;
}

// One type code may have several container types; the first is used for writing. A code without a
// standard name cannot be defined and gives kNone, which callers report as a container problem.
std::uint32_t BentoType(ToolkitFile* file, std::int32_t typeCode) {
  const auto& ids = BentoTypesOf(file, typeCode);
  if (!ids.empty()) return ids.front();
  const char* name = StandardTypeName(typeCode, false);
  if (!name || !*name) return bento::kNone;
  const std::uint32_t id = file->c().DefineType(name);
  if (id == 0) return bento::kNone;
  // ForEachReference recognises reference values through codeOfBentoType. If a newly defined type
  // were missing there, references stored with it would not be released when their value goes.
  file->typeIds[typeCode].push_back(id);
  file->codeOfBentoType[id] = typeCode;
  return id;
}

bool IsTextType(std::int32_t typeCode) { return typeCode == omfi_String || typeCode == omfi_UniqueName; }

// References stored anywhere in a value, each given to `each` as the object it names.
template <typename F>
void ForEachReference(ToolkitFile* file, std::uint32_t value, F each) {
  const bento::Value& v = file->c().ValueAt(value);
  auto code = file->codeOfBentoType.find(v.type);
  if (code == file->codeOfBentoType.end()) return;
  // A single reference starts at byte 0, while an array has a two-byte count before its elements.
  // The walk goes by the value's size and not by that count: an array of 10 bytes is read at
  // offsets 2 and 6, and a tail shorter than four bytes is left out.
  std::uint64_t first = 0;
  if (code->second == omfi_ObjRefArray) first = 2;
  else if (code->second != omfi_ObjRef) return;
  for (std::uint64_t at = first; at + 4 <= v.size; at += 4) {
    ToolkitObject target = nullptr;
    // A reference that cannot be resolved to an object is passed over, so it changes no count.
    if (ReadReference(file, value, at, &target) == OM_ERR_NONE) each(target);
  }
}

// Counts one stored reference to the target. The table grows only when a high index is first
// referenced, so readers of it must check its size and take a missing entry as zero. The file must
// have a writer, which callers establish with CheckWrite.
void AddReferrer(ToolkitFile* file, ToolkitObject target) {
  bento::ChunkedTable<std::uint32_t>& r = Writer(file)->referrers;
  if (r.size() <= target->index) r.resize(target->index + 1, 0);
  ++r[target->index];
}

// Takes back the counts of the references a value holds, and must run while the value's bytes are
// still there to read. An object listed twice in an array loses two counts. The counts are
// unsigned, so the test for zero keeps them from wrapping round.
void Release(ToolkitFile* file, std::uint32_t value) {
  WriteState* w = Writer(file);
  ForEachReference(file, value, [&](ToolkitObject target) {
    if (target->index < w->referrers.size() && w->referrers[target->index] > 0) --w->referrers[target->index];
  });
}

// Refuses a target that is null, belongs elsewhere or has no class. It runs before anything is
// stored, so that no value comes to name such an object and AddReferrer can use the target's
// index.
omfErr_t CheckTarget(ToolkitFile* file, ToolkitObject target) {
  if (!target) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, target)) return OM_ERR_BAD_OBJHDL;
  if (ClassOf(file, target) == 0) return OM_ERR_BADCLASS;  // erased, or not an OMF object
  return OM_ERR_NONE;
}

// References are kept as little-endian object IDs whatever byte order the file uses for its
// numbers: ID 0x00010203 becomes the bytes 03 02 01 00. Store32 would be wrong here, as it follows
// the file's order.
void KeyOf(ToolkitObject target, std::uint8_t key[4]) { bento::Store32LE(key, target->id()); }

omfErr_t Stored(std::uint32_t value) {
  return value == bento::kNone ? OM_ERR_BENTO_PROBLEM : OM_ERR_NONE;
}

}  // namespace

// Null stands both for an invalid file and for one opened without a writer. Callers that use the
// result directly have passed CheckWrite first.
WriteState* Writer(ToolkitFile* file) { return omfsFileIsValid(file) ? file->writer.get() : nullptr; }

// The definition index (Effects.cpp) follows appends to the header's list by itself; any other
// change to the list or to an effect ID makes it start again.
void NoteDefinitionEdit(ToolkitFile* file, std::int32_t prop) {
  if (prop == OMFI_EDEF_EffectID || prop == OMFI_HEAD_DefinitionObjects) ++file->definitionEdits;
}

// The order matters: the file is validated before its writer is looked at, and the object is
// looked up only in a valid file. Every failure returns before anything has been changed.
omfErr_t CheckWrite(ToolkitFile* file, ToolkitObject obj) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!file->writer) return OM_ERR_READ_ONLY_FILE;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, obj)) return OM_ERR_BAD_OBJHDL;
  return OM_ERR_NONE;
}

// Numbers are laid out in the order the file declares, not the machine's. The value 0x1234 is
// stored as 12 34 in a big-endian file and as 34 12 otherwise.
void Store16(ToolkitFile* file, std::uint8_t* p, std::uint16_t v) {
  if (file->omfBigEndian) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
  } else {
    bento::Store16LE(p, v);
  }
}

void Store32(ToolkitFile* file, std::uint8_t* p, std::uint32_t v) {
  // The loop takes bytes from the lowest up. In a big-endian file the lowest byte (i = 0) goes to
  // p[3] and the highest to p[0], so the result does not depend on the host's own order.
  for (int i = 0; i < 4; ++i) p[file->omfBigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Store64(ToolkitFile* file, std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[file->omfBigEndian ? 7 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

omfErr_t NewObject(ToolkitFile* file, const char* classID, ToolkitObject* out) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!file->writer) return OM_ERR_READ_ONLY_FILE;
  if (!classID || !out) return OM_ERR_NULL_PARAM;
  // MakeTag and the class value written below both use exactly four characters, so the length is
  // settled here.
  if (std::strlen(classID) != 4) return OM_ERR_BADCLASS;
  const ClassTag tag = MakeTag(classID);
  // Only classes every reader knows: private ones would need class dictionary entries.
  if (!IsKindOf(file, tag, MakeTag("OOBJ")) || tag == MakeTag("HEAD")) return OM_ERR_BADCLASS;
  bento::Container& c = file->c();
  const bento::ObjectId id = c.NewObject();
  if (id == 0) return OM_ERR_BENTO_PROBLEM;
  const std::uint32_t index = c.FindObject(id);
  // The class table runs parallel to the container's object indexes and must cover the new one
  // before it is written to below. New entries start as 0, the mark of an object without a class.
  if (file->classOf.size() <= index) file->classOf.resize(c.ObjectCount(), 0);
  ToolkitObject obj = c.ObjectHandle(index);
  const std::uint32_t prop = BentoProperty(file, OMFI_OOBJ_ObjClass), type = BentoType(file, omfi_ClassID);
  if (prop == bento::kNone || type == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  // The class is stored directly through the container, because PutValue would refuse an object
  // that has no class yet. The tag is recorded only after this succeeds.
  if (c.SetValue(id, prop, type, classID, 4) == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  file->classOf[index] = tag;
  *out = obj;
  return OM_ERR_NONE;
}

// The common path for whole values. All checks come before the first change to the object, so a
// refusal for class or type leaves the old value and its reference counts as they were. The bytes
// must already be in the file's order, since nothing is swapped here.
omfErr_t PutValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::int32_t typeCode, const void* bytes,
                  std::size_t size) {
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  if (size && !bytes) return OM_ERR_NULL_PARAM;
  if (omfErr_t e = CheckClass(file, obj, prop); e != OM_ERR_NONE) return e;
  if (!TypeFits(DeclaredTypeOf(prop), typeCode)) return OM_ERR_BADTYPE;
  const std::uint32_t bp = BentoProperty(file, prop), bt = BentoType(file, typeCode);
  if (bp == bento::kNone || bt == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  NoteDefinitionEdit(file, prop);
  bento::Container& c = file->c();
  // One value per property: a value of the same property with another type (a 32-bit length
  // becoming a 64-bit one) goes, and so do the references the old value held.
  for (std::uint32_t v = c.FirstValue(obj->index); v != bento::kNone;) {
    // The successor is fetched first because v may be removed below, after which it can no longer
    // lead to the next value.
    const std::uint32_t next = c.NextValue(v);
    if (c.PropertyAt(v) == bp) {
      // References are released for a value of the same type too: it is not removed here, but
      // SetValue below replaces its contents. Replacing a reference from A to B thus lowers A's
      // count here, and PutReference then raises B's.
      Release(file, v);
      if (c.TypeAt(v) != bt) c.RemoveValue(obj->index, v);
    }
    v = next;
  }
  std::string padded;
  const void* data = bytes;
  // Applies to the size including the terminator. The text "abc" takes four bytes and is padded
  // with one zero to five, while "abcd" already takes five and is stored as given.
  if (IsTextType(typeCode) && size < 5) {
    // Texts are never kept inside the TOC: some readers do not expect them there.
    padded.assign(5, '\0');
    if (size) std::memcpy(padded.data(), bytes, size);
    data = padded.data();
    size = padded.size();
  }
  return Stored(c.SetValue(obj->id(), bp, bt, data, size, !IsTextType(typeCode)));
}

// The count is raised only after the value is stored, so a failed put does not leave the target
// looking referenced and impossible to erase. Putting the same target again takes its count from 1
// to 0 inside PutValue and back to 1 here.
omfErr_t PutReference(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, ToolkitObject target) {
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckTarget(file, target); e != OM_ERR_NONE) return e;
  std::uint8_t key[4];
  KeyOf(target, key);
  if (omfErr_t e = PutValue(file, obj, prop, omfi_ObjRef, key, 4); e != OM_ERR_NONE) return e;
  AddReferrer(file, target);
  return OM_ERR_NONE;
}

// Adds one element to a reference array, creating the array on first use. Existing elements stay
// and keep their counts, so nothing is released. Appending an object already in the array stores
// it again and counts it again.
omfErr_t AppendReference(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, ToolkitObject target) {
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckTarget(file, target); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckClass(file, obj, prop); e != OM_ERR_NONE) return e;
  if (!TypeFits(DeclaredTypeOf(prop), omfi_ObjRefArray)) return OM_ERR_BADTYPE;
  bento::Container& c = file->c();
  const std::uint32_t bp = BentoProperty(file, prop), bt = BentoType(file, omfi_ObjRefArray);
  if (bp == bento::kNone || bt == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  std::uint32_t v = c.FindValue(obj->index, bp, bt);
  if (v == bento::kNone) {
    // An empty array is just its count. Zero has the same bytes in either order, so Store16 is not
    // needed.
    std::uint8_t count[2] = {0, 0};
    if ((v = c.SetValue(obj->id(), bp, bt, count, 2)) == bento::kNone) return OM_ERR_BENTO_PROBLEM;
  }
  // The elements go to the end of the data as they come; only the count is rewritten in place.
  std::uint8_t key[4];
  KeyOf(target, key);
  // The element is added before the count is rewritten, so the stored count does not run ahead of
  // the data if the append fails.
  if (!c.AppendValue(v, key, 4)) return OM_ERR_BENTO_PROBLEM;
  // The count is derived from the size instead of being read back: after a third append the value
  // has 2 + 3 * 4 = 14 bytes, and (14 - 2) / 4 gives 3. The field has 16 bits, so it stays at
  // 65535 for longer arrays.
  const std::uint64_t n = (c.ValueAt(v).size - 2) / 4;
  std::uint8_t count[2];
  Store16(file, count, static_cast<std::uint16_t>(std::min<std::uint64_t>(n, 0xFFFF)));
  if (!c.PatchValue(v, 0, count, 2)) return OM_ERR_BENTO_PROBLEM;
  AddReferrer(file, target);
  return OM_ERR_NONE;
}

// The length and the data kind are checked before the first put, so a negative length or an object
// that is not a DDEF leaves the component unchanged. The component itself is checked inside
// PutReference.
omfErr_t PutKindAndLength(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject datakind, omfLength_t length) {
  if (length < 0) return OM_ERR_REQUIRED_POSITIVE;
  if (omfErr_t e = CheckWrite(file, datakind); e != OM_ERR_NONE) return e;
  if (!omfsObjectIsOfClass(file, datakind, "DDEF", nullptr)) return OM_ERR_BADDATAKIND;
  if (omfErr_t e = PutReference(file, cpnt, OMFI_CPNT_DataKind, datakind); e != OM_ERR_NONE) return e;
  return omfsPutLengthProp(file, cpnt, OMFI_CPNT_Length, length);
}

// --- the public calls ----------------------------------------------------------------------------

bool omfsFileIsWritable(const ToolkitFile* file) { return omfsFileIsValid(file) && file->writer; }

// A file without a writer answers false, which also keeps the stream counter from being read
// through a null pointer.
bool omfsFileHasOpenWriteStream(const ToolkitFile* file) {
  return omfsFileIsWritable(file) && file->writer->openWriteStreams > 0;
}

omfErr_t omfsObjectCreate(ToolkitFile* file, const char* classID, ToolkitObject* obj) {
  return NewObject(file, classID, obj);
}

// Erases an object only when no counted reference leads to it; the header is refused outright. If
// a list holds the only reference to an attribute, the list must be erased or changed first, which
// releases the attribute. An object that refers to itself counts as referenced too.
omfErr_t omfsObjectErase(ToolkitFile* file, ToolkitObject obj) {
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  if (obj == file->head || ClassOf(file, obj) == 0) return OM_ERR_BADCLASS;
  WriteState* w = Writer(file);
  if (obj->index < w->referrers.size() && w->referrers[obj->index] > 0) return OM_ERR_OBJECT_REFERENCED;
  bento::Container& c = file->c();
  for (std::uint32_t v = c.FirstValue(obj->index); v != bento::kNone;) {
    const std::uint32_t next = c.NextValue(v);
    // Releasing comes before removal, because the references are read from the value's own bytes.
    Release(file, v);
    c.RemoveValue(obj->index, v);
    v = next;
  }
  // The container object and its handle are not removed here. Class 0 marks the object as erased,
  // so CheckTarget refuses it as a target and a second erase gives OM_ERR_BADCLASS.
  file->classOf[obj->index] = 0;
  w->sequences.erase(obj->index);
  return OM_ERR_NONE;
}

namespace {

// Components have no standard attribute list in 2.x; other editors' files carry theirs in this
// extension property, and readers that do not know it pass over it.
constexpr const char* kComponentAttributes = "OMFI:CPNT:UserAttributes";

// The code of a property the standard set lacks: the one the file's dictionary has for the name,
// else a new private code whose name the container defines when it is first written.
std::int32_t ExtensionProperty(ToolkitFile* file, const char* name) {
  if (const omfProperty_t known = omfsPropertyCodeFromName(file, name); known != OMFI_NoProperty) return known;
  // A name may already have a private code from an earlier call, without having been written yet.
  // Reusing it keeps one code per name. The kNone ID in a new slot tells nothing to the container
  // until BentoProperty defines the name.
  for (const auto& [code, slot] : file->properties)
    if (slot.name == name) return code;
  const std::int32_t code = file->nextPrivateCode++;
  file->properties.emplace(code, PropertySlot{name, bento::kNone});
  return code;
}

}  // namespace

omfErr_t omfsObjectAddAttribute(ToolkitFile* file, ToolkitObject obj, ToolkitObject attribute) {
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckTarget(file, attribute); e != OM_ERR_NONE) return e;
  if (!omfsObjectIsOfClass(file, attribute, "ATTB", nullptr)) return OM_ERR_BADCLASS;
  // Mobs and components carry an attribute list; anything else is refused, unwritten.
  const std::int32_t prop = omfsObjectIsOfClass(file, obj, "CPNT", nullptr)
                                ? ExtensionProperty(file, kComponentAttributes)
                                : std::int32_t{OMFI_MOBJ_UserAttributes};
  // Checked before a list is created, so an object of an unsuitable class does not leave a new
  // ATTR object behind that nothing refers to.
  if (omfErr_t e = CheckClass(file, obj, prop); e != OM_ERR_NONE) return e;
  const auto property = static_cast<omfProperty_t>(prop);
  ToolkitObject list = nullptr;
  // The first attribute creates the list; later ones find it and are appended. Any failure to read
  // the property is treated as there being no list.
  if (omfsGetObjRefProp(file, obj, property, &list) != OM_ERR_NONE) {
    if (omfErr_t e = NewObject(file, "ATTR", &list); e != OM_ERR_NONE) return e;
    if (omfErr_t e = PutReference(file, obj, property, list); e != OM_ERR_NONE) {
      // The reference was not stored, so the new list has no count against it and can be erased
      // again.
      omfsObjectErase(file, list);
      return e;
    }
  }
  return AppendReference(file, list, OMFI_ATTR_AttrRefs, attribute);
}

omfErr_t omfsPutObjRefProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject value) {
  return PutReference(file, obj, prop, value);
}

omfErr_t omfsAddObjRefArrayElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject value) {
  return AppendReference(file, obj, prop, value);
}

omfErr_t omfsPutStringProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, const char* value) {
  if (!value) return OM_ERR_NULL_PARAM;
  // The terminating zero is part of the stored value, so "Left" is written as five bytes.
  return PutValue(file, obj, prop, omfi_String, value, std::strlen(value) + 1);
}

omfErr_t omfsPutUniqueNameProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, const char* value) {
  if (!value) return OM_ERR_NULL_PARAM;
  return PutValue(file, obj, prop, omfi_UniqueName, value, std::strlen(value) + 1);
}

// Writes three 32-bit fields one after the other, each in the file's byte order. The struct is not
// copied whole, as that would keep the host's order.
omfErr_t omfsPutUIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, UID value) {
  std::uint8_t b[12];
  Store32(file, b, static_cast<std::uint32_t>(value.prefix));
  Store32(file, b + 4, value.major);
  Store32(file, b + 8, value.minor);
  return PutValue(file, obj, prop, omfi_UID, b, 12);
}

namespace {

// Positions and lengths take the 32-bit type whenever the number fits it.
omfErr_t PutWide(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int64_t value, std::int32_t narrow,
                 std::int32_t wide, bool narrowUnsigned) {
  // The limits differ because lengths are unsigned in the narrow form and positions are signed.
  // The number 3000000000 is stored in four bytes as a length but needs eight as a position, whose
  // narrow form ends at 2147483647. When a property changes width, PutValue drops the value of the
  // other type.
  const bool fits = narrowUnsigned ? value >= 0 && value <= INT64_C(0xFFFFFFFF)
                                   : value >= INT32_MIN && value <= INT32_MAX;
  std::uint8_t b[8];
  if (fits) {
    Store32(file, b, static_cast<std::uint32_t>(value));
    return PutValue(file, obj, prop, narrow, b, 4);
  }
  Store64(file, b, static_cast<std::uint64_t>(value));
  return PutValue(file, obj, prop, wide, b, 8);
}

omfErr_t Put16(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t type, std::uint16_t v) {
  std::uint8_t b[2];
  Store16(file, b, v);
  return PutValue(file, obj, prop, type, b, 2);
}

omfErr_t Put32(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t type, std::uint32_t v) {
  std::uint8_t b[4];
  Store32(file, b, v);
  return PutValue(file, obj, prop, type, b, 4);
}

}  // namespace

omfErr_t omfsPutPositionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t value) {
  return PutWide(file, obj, prop, value, omfi_Position32, omfi_Position64, false);
}

omfErr_t omfsPutLengthProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t value) {
  // Checked here because PutWide would otherwise send a negative number to the 64-bit type and
  // store it.
  if (value < 0) return OM_ERR_REQUIRED_POSITIVE;
  return PutWide(file, obj, prop, value, omfi_Length32, omfi_Length64, true);
}

omfErr_t omfsPutRationalProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational value) {
  std::uint8_t b[8];
  Store32(file, b, static_cast<std::uint32_t>(value.numerator));
  Store32(file, b + 4, static_cast<std::uint32_t>(value.denominator));
  return PutValue(file, obj, prop, omfi_Rational, b, 8);
}

omfErr_t omfsPutBooleanProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, bool value) {
  const std::uint8_t b = value ? 1 : 0;
  return PutValue(file, obj, prop, omfi_Boolean, &b, 1);
}

omfErr_t omfsPutInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t value) {
  // The cast keeps the bit pattern, so -2 is stored as 0xFFFE under the signed type.
  return Put16(file, obj, prop, omfi_Int16, static_cast<std::uint16_t>(value));
}

omfErr_t omfsPutUInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint16_t value) {
  return Put16(file, obj, prop, omfi_UInt16, value);
}

omfErr_t omfsPutInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t value) {
  return Put32(file, obj, prop, omfi_Int32, static_cast<std::uint32_t>(value));
}

omfErr_t omfsPutUInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint32_t value) {
  return Put32(file, obj, prop, omfi_UInt32, value);
}

omfErr_t omfsPutArgIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfArgIDType_t value) {
  return Put32(file, obj, prop, omfi_ArgIDType, static_cast<std::uint32_t>(value));
}

omfErr_t omfsPutAttrKindProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t value) {
  return Put16(file, obj, prop, omfi_AttrKind, static_cast<std::uint16_t>(value));
}

omfErr_t omfsPutTimeStampProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, TimeStamp value) {
  // Packed by hand to five bytes: the seconds in the file's order, then the flag. Copying the
  // struct could add padding bytes to the value.
  std::uint8_t b[5];
  Store32(file, b, value.seconds);
  b[4] = value.isGMT ? 1 : 0;
  return PutValue(file, obj, prop, omfi_TimeStamp, b, 5);
}

omfErr_t omfsPutProductVersionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ProductVersion value) {
  std::uint8_t b[10];
  // Stored: major, minor, tertiary, type, patch level.
  Store16(file, b, value.major);
  Store16(file, b + 2, value.minor);
  Store16(file, b + 4, value.tertiary);
  Store16(file, b + 6, value.type);
  Store16(file, b + 8, value.patchLevel);
  return PutValue(file, obj, prop, omfi_ProductVersion, b, 10);
}

// Offset 0 replaces the whole value through PutValue, even when fewer bytes are given than it
// held. A later offset overwrites bytes inside an existing value of the same type and cannot
// extend it, so the first piece must already have the full size.
omfErr_t omfsPropertyWriteData(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t offset,
                               bool swap, omfType_t type, std::int32_t size, const void* buf) {
  if (size < 0 || offset < 0 || (size && !buf)) return OM_ERR_NULL_PARAM;
  // References go through the reference calls, which keep count of them.
  if (type == omfi_ObjRef || type == omfi_ObjRefArray) return OM_ERR_BADTYPE;
  std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(buf), static_cast<const std::uint8_t*>(buf) + size);
  // The buffer is reversed as one number, on a copy, so the caller's data stays as it was. Other
  // sizes are stored in the order given.
  if (swap && file && file->omfBigEndian && (size == 2 || size == 4 || size == 8)) std::reverse(bytes.begin(), bytes.end());
  if (offset == 0) return PutValue(file, obj, prop, type, bytes.data(), bytes.size());
  if (omfErr_t e = CheckWrite(file, obj); e != OM_ERR_NONE) return e;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, {type}, &v); e != OM_ERR_NONE) return e;
  const std::uint64_t at = static_cast<std::uint64_t>(offset);
  // The offset is tested first so that the subtraction cannot wrap below zero. In a value of 10
  // bytes, 4 bytes at offset 6 fit, while 5 bytes there are refused.
  if (at > ValueSize(file, v) || bytes.size() > ValueSize(file, v) - at) return OM_ERR_BAD_VALUE_SIZE;
  // Patching does not pass through PutValue, so the change to a definition has to be noted here as
  // well.
  NoteDefinitionEdit(file, prop);
  return file->c().PatchValue(v, at, bytes.data(), bytes.size()) ? OM_ERR_NONE : OM_ERR_BENTO_PROBLEM;
}
