// Classes: the standard hierarchies of both revisions and the parents a file's class dictionary
// gives its private classes.
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "FileState.h"

namespace {

// One step of a hierarchy, from a class to its direct parent; longer ancestries come from
// following rows upwards.
struct Parent {
  const char* cls;
  const char* parent;
};

// A class without a row, such as OOBJ, ends the climb. WAVD, for example, climbs through MDFL and
// MDES to OOBJ.
constexpr Parent kHierarchy2x[] = {
    {"HEAD", "OOBJ"}, {"CLSD", "OOBJ"}, {"DDEF", "OOBJ"}, {"EDEF", "OOBJ"}, {"IDNT", "OOBJ"}, {"ESLT", "OOBJ"},
    {"CTLP", "OOBJ"}, {"TRKD", "OOBJ"}, {"MSLT", "OOBJ"}, {"ATTR", "OOBJ"}, {"ATTB", "OOBJ"}, {"MOBJ", "OOBJ"},
    {"CMOB", "MOBJ"}, {"MMOB", "MOBJ"}, {"SMOB", "MOBJ"}, {"CPNT", "OOBJ"}, {"TRAN", "CPNT"}, {"SEGM", "CPNT"},
    {"SEQU", "SEGM"}, {"FILL", "SEGM"}, {"SCLP", "SEGM"}, {"TCCP", "SEGM"}, {"ECCP", "SEGM"}, {"EFFE", "SEGM"},
    {"CVAL", "SEGM"}, {"VVAL", "SEGM"}, {"NEST", "SEGM"}, {"SREF", "SEGM"}, {"SLCT", "SEGM"}, {"MGRP", "SEGM"},
    {"ERAT", "SEGM"}, {"PDWN", "SEGM"}, {"MDES", "OOBJ"}, {"MDFL", "MDES"}, {"AIFD", "MDFL"}, {"WAVD", "MDFL"},
    {"TIFD", "MDFL"}, {"DIDD", "MDFL"}, {"CDCI", "DIDD"}, {"RGBA", "DIDD"}, {"MDTP", "MDES"}, {"MDFM", "MDES"},
    {"MDAT", "OOBJ"}, {"AIFC", "MDAT"}, {"WAVE", "MDAT"}, {"TIFF", "MDAT"}, {"IDAT", "MDAT"}, {"JPEG", "IDAT"},
    {"LOCR", "OOBJ"}, {"DOSL", "LOCR"}, {"MACL", "LOCR"}, {"UNXL", "LOCR"}, {"WINL", "LOCR"}, {"TXTL", "LOCR"},
    {"NETL", "LOCR"}, {"SD2D", "MDFL"},
};

// There is no common root here: CPNT, MDES and MDAT have no row. A mob counts as a component,
// since MOBJ leads through TRKG to CPNT.
constexpr Parent kHierarchy1x[] = {
    {"CLIP", "CPNT"}, {"SCLP", "CLIP"}, {"FILL", "CLIP"}, {"TCCP", "CLIP"}, {"ECCP", "CLIP"}, {"ATCP", "CLIP"},
    {"TRKR", "CLIP"}, {"SEQU", "CPNT"}, {"TRKG", "CPNT"}, {"MOBJ", "TRKG"}, {"TRAN", "TRKG"}, {"SLCT", "TRKG"},
    {"WARP", "TRKG"}, {"SPED", "WARP"}, {"MASK", "WARP"}, {"REPT", "WARP"}, {"MDFL", "MDES"}, {"MDTP", "MDES"},
    {"MDFM", "MDES"}, {"MDNG", "MDES"}, {"AIFD", "MDFL"}, {"WAVD", "MDFL"}, {"TIFD", "MDFL"}, {"DIDD", "MDFL"},
    {"RGBA", "DIDD"}, {"CDCI", "DIDD"}, {"IDAT", "MDAT"}, {"JPEG", "IDAT"}, {"SD2D", "MDFL"},
};

using ParentMap = std::unordered_map<ClassTag, ClassTag>;

ParentMap BuildParents(const Parent* begin, const Parent* end) {
  ParentMap m;
  for (const Parent* p = begin; p != end; ++p) m.emplace(MakeTag(p->cls), MakeTag(p->parent));
  return m;
}

// Returns 0 both for a root and for a class the tables don't know, so callers can't tell these
// apart. The maps are built once, on the first call.
ClassTag StandardParent(bool v1, ClassTag cls) {
  static const ParentMap k2x = BuildParents(std::begin(kHierarchy2x), std::end(kHierarchy2x));
  static const ParentMap k1x = BuildParents(std::begin(kHierarchy1x), std::end(kHierarchy1x));
  const ParentMap& m = v1 ? k1x : k2x;
  auto it = m.find(cls);
  return it == m.end() ? 0 : it->second;
}

// Marks in the class cache an object whose class could not be read. It must differ from 0, which
// means not looked up yet, or each call would repeat the failed reads.
constexpr ClassTag kUnreadable = 1;

}  // namespace

ClassTag ClassOf(ToolkitFile* file, ToolkitObject obj) {
  if (!IsFileObject(file, obj)) return 0;
  // This has to come before the reference below is taken, because a resize can move the elements.
  if (obj->index >= file->classOf.size()) file->classOf.resize(file->c().ObjectCount(), 0);  // objects made since open
  ClassTag& slot = file->classOf[obj->index];
  if (slot == 0) {
    char tag[4];
    // The second property is tried only when the first can't be read, so objects of either
    // revision are handled without asking for the file's revision.
    const bool ok =
        omfsPropertyReadData(file, obj, OMFI_OOBJ_ObjClass, 0, false, omfi_ClassID, 4, tag) == OM_ERR_NONE ||
        omfsPropertyReadData(file, obj, OMFI_ObjID, 0, false, omfi_ObjectTag, 4, tag) == OM_ERR_NONE;
    slot = ok ? MakeTag(tag) : kUnreadable;
  }
  return slot == kUnreadable ? 0 : slot;
}

namespace {

// Compares the class itself and then up to 31 ancestors. If A and B name each other as parent, the
// walk ends in false after 32 rounds.
bool WalkKindOf(ToolkitFile* file, ClassTag cls, ClassTag ancestor) {
  // Bounded: a class dictionary may name parents in a circle.
  for (int depth = 0; cls != 0 && depth < 32; ++depth) {
    if (cls == ancestor) return true;
    ClassTag parent = StandardParent(file->v1(), cls);
    // The file's own dictionary is asked only where the standard hierarchy gives no parent.
    if (parent == 0) {
      auto it = file->privateParent.find(cls);
      if (it != file->privateParent.end()) parent = it->second;
    }
    cls = parent;
  }
  return false;
}

}  // namespace

bool IsKindOf(ToolkitFile* file, ClassTag cls, ClassTag ancestor) {
  if (cls == 0) return false;
  if (cls == ancestor) return true;
  // The top eight bits pick one of 256 slots. Multiplying only the ancestor keeps a pair and its
  // reverse from mixing to the same value by symmetry.
  const std::uint32_t mix = (cls ^ (ancestor * 0x9E3779B1u)) * 0x85EBCA6Bu;
  ToolkitFile::KindAnswer& slot = file->kindAnswers[mix >> 24];
  // Different pairs can share a slot, so both tags are checked; a mismatch recomputes the answer
  // and overwrites the older one.
  if (slot.cls != cls || slot.ancestor != ancestor) slot = {cls, ancestor, WalkKindOf(file, cls, ancestor)};
  return slot.is;
}

// Needs the file's head object and revision to be set already. Entries that can't be read in full
// are skipped, and the rest still load.
void LoadClassDictionary(ToolkitFile* file) {
  const omfProperty_t dict = file->v1() ? OMFI_ClassDictionary : OMFI_HEAD_ClassDictionary;
  const omfProperty_t classProp = file->v1() ? OMFI_CLSD_ClassID : OMFI_CLSD_Class;
  const omfType_t classType = file->v1() ? omfi_ObjectTag : omfi_ClassID;
  const std::int32_t n = omfsCountObjRefArrayElems(file, file->head, dict);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject entry = nullptr, parentEntry = nullptr;
    char cls[4], parent[4];
    if (omfsGetObjRefArrayElem(file, file->head, dict, i, &entry) != OM_ERR_NONE) continue;
    if (omfsPropertyReadData(file, entry, classProp, 0, false, classType, 4, cls) != OM_ERR_NONE) continue;
    // The parent is stored as a reference to another dictionary entry, so its tag has to be read
    // from that entry's own class property.
    if (omfsGetObjRefProp(file, entry, OMFI_CLSD_ParentClass, &parentEntry) != OM_ERR_NONE) continue;
    if (omfsPropertyReadData(file, parentEntry, classProp, 0, false, classType, 4, parent) != OM_ERR_NONE) continue;
    const ClassTag c = MakeTag(cls);
    // A standard parent can't be overridden: a 2.x entry for WAVD is ignored because the table
    // already gives MDFL. Of duplicate private entries, the first is kept.
    if (StandardParent(file->v1(), c) == 0) file->privateParent.emplace(c, MakeTag(parent));
  }
  // Answers cached before this point may have been worked out without the private parents, so they
  // are dropped.
  file->kindAnswers = {};
}

// False alone is ambiguous: only with OM_ERR_NONE in `err` does it mean the object is of another
// class. `err` may be null.
bool omfsObjectIsOfClass(ToolkitFile* file, ToolkitObject obj, const char* classID, omfErr_t* err) {
  if (err) *err = OM_ERR_NONE;
  if (!omfsFileIsValid(file)) {
    if (err) *err = OM_ERR_BAD_FHDL;
    return false;
  }
  if (!obj || !classID || std::strlen(classID) < 4) {
    if (err) *err = OM_ERR_NULLOBJECT;
    return false;
  }
  const ClassTag cls = ClassOf(file, obj);
  if (cls == 0) {
    if (err) *err = OM_ERR_BADCLASS;
    return false;
  }
  return IsKindOf(file, cls, MakeTag(classID));
}

omfErr_t omfsObjectGetClassID(ToolkitFile* file, ToolkitObject obj, char classID[5]) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!obj || !classID) return OM_ERR_NULLOBJECT;
  const ClassTag cls = ClassOf(file, obj);
  if (cls == 0) return OM_ERR_BADCLASS;
  // Copies four characters and the terminator, hence the five-byte buffer, which is left untouched
  // on failure.
  std::memcpy(classID, TagText(cls).c_str(), 5);
  return OM_ERR_NONE;
}
