// Property and type codes: the standard numbers for the standard names, and codes from 300 for
// the other names a file defines, given in container order.
#include <unordered_map>

#include "FileState.h"

namespace {

// One standard type with its name in each file revision. An empty string means that revision has
// no name for the type, so readers must test the first character before using v2 or v1.
struct TypeNames {
  std::int32_t code;
  const char* v2;
  const char* v1;
};

#define OMF_TYPE_ROW(code, id, name2x, name1x) {code, name2x, name1x},
constexpr TypeNames kTypes[] = {OMF_STANDARD_TYPES(OMF_TYPE_ROW)};
#undef OMF_TYPE_ROW

struct PropertyName {
  std::int32_t code;
  const char* name;
};

#define OMF_PROPERTY_ROW(code, id, name, type) {code, name},
constexpr PropertyName kProperties[] = {OMF_STANDARD_PROPERTIES(OMF_PROPERTY_ROW)
                                            OMF_FIXED_PRIVATE_PROPERTIES(OMF_PROPERTY_ROW)};
#undef OMF_PROPERTY_ROW

const std::vector<std::uint32_t> kNoTypes;

}  // namespace

const char* StandardPropertyName(std::int32_t code) {
  for (const PropertyName& p : kProperties)
    if (p.code == code) return p.name;
  return nullptr;
}

const char* StandardTypeName(std::int32_t code, bool v1) {
  // When the name asked for is empty, the other revision's name is given instead, so a known code
  // still gets a name.
  for (const TypeNames& t : kTypes)
    if (t.code == code) return *(v1 ? t.v1 : t.v2) ? (v1 ? t.v1 : t.v2) : (v1 ? t.v2 : t.v1);
  return nullptr;
}

// Standard names must be entered before the container is walked: the walk gives a private code to
// any definition whose id is not yet claimed, so in the other order standard properties would get
// private codes.
void BuildPropertyRegistry(ToolkitFile* file) {
  bento::Container& c = file->c();
  for (const PropertyName& p : kProperties) {
    // A standard property gets a slot even when the container lacks its name. Its bentoId is then
    // kNone, which BentoPropertyOf passes on as not present, while omfsPropertyName still finds
    // the name.
    PropertySlot slot{p.name, c.FindGlobalName(p.name)};
    // Only real ids enter the reverse map, or the absent names would all compete for the kNone
    // key.
    if (slot.bentoId != bento::kNone) file->codeOfBentoProperty.emplace(slot.bentoId, p.code);
    file->properties.emplace(p.code, std::move(slot));
  }
  for (const TypeNames& t : kTypes) {
    // The 2.x name goes first, so it heads the id list when the container holds both names, and
    // omfsTypeCodeToCMType hands out that head.
    for (const char* name : {t.v2, t.v1}) {
      if (!*name) continue;
      const std::uint32_t id = c.FindGlobalName(name);
      // An id belongs to the first row that claims it. This also keeps a type with the same name
      // in both revisions from being listed twice.
      if (id == bento::kNone || file->codeOfBentoType.count(id)) continue;
      file->typeIds[t.code].push_back(id);
      file->codeOfBentoType.emplace(id, t.code);
    }
  }
  // Private types count on their own, apart from properties. A type and a property may share a
  // number, since each is looked up in its own maps.
  std::int32_t nextType = kFirstFilePrivateProperty;
  for (std::uint32_t i = 0; i < c.ObjectCount(); ++i) {
    const bento::Object& o = c.ObjectAt(i);
    if (o.kind == bento::ObjectKind::kPropertyDefinition && !file->codeOfBentoProperty.count(o.id)) {
      const std::int32_t code = file->nextPrivateCode++;
      file->properties.emplace(code, PropertySlot{c.GlobalName(o.id), o.id});
      file->codeOfBentoProperty.emplace(o.id, code);
    } else if (o.kind == bento::ObjectKind::kTypeDefinition && !file->codeOfBentoType.count(o.id)) {
      const std::int32_t code = nextType++;
      file->typeIds[code].push_back(o.id);
      file->codeOfBentoType.emplace(o.id, code);
    }
  }
}

// The table holds pointers into file->properties, so entries of that map must neither be erased
// nor change address while the table is in use.
std::uint32_t BentoPropertyOf(ToolkitFile* file, std::int32_t code) {
  // Every property read asks this: the codes a file uses are few and small, so a table by
  // code answers them after the first time without the map's search.
  constexpr std::int32_t kTabledCodes = 4096;
  const bool tabled = code >= 0 && code < kTabledCodes;
  if (tabled && static_cast<std::size_t>(code) < file->slotOfCode.size())
    if (const PropertySlot* slot = file->slotOfCode[static_cast<std::size_t>(code)]) return slot->bentoId;
  auto it = file->properties.find(code);
  // An unknown code is not tabled, so a property registered later under that code is still found.
  if (it == file->properties.end()) return bento::kNone;
  if (tabled) {
    // Grows just far enough: code 300 on an empty table makes 301 entries, and the null ones mean
    // not looked up yet.
    if (static_cast<std::size_t>(code) >= file->slotOfCode.size()) file->slotOfCode.resize(static_cast<std::size_t>(code) + 1);
    file->slotOfCode[static_cast<std::size_t>(code)] = &it->second;
  }
  return it->second.bentoId;
}

const std::vector<std::uint32_t>& BentoTypesOf(ToolkitFile* file, std::int32_t typeCode) {
  auto it = file->typeIds.find(typeCode);
  return it == file->typeIds.end() ? kNoTypes : it->second;
}

omfProperty_t omfsPropertyCodeFromName(ToolkitFile* file, const char* name) {
  if (!omfsFileIsValid(file) || !name) return OMFI_NoProperty;
  const std::uint32_t id = file->c().FindGlobalName(name);
  if (id != bento::kNone) {
    auto it = file->codeOfBentoProperty.find(id);
    if (it != file->codeOfBentoProperty.end()) return static_cast<omfProperty_t>(it->second);
  }
  // Reached when the container does not define the name or it has no code there. A standard name
  // still gets its standard code.
  for (const PropertyName& p : kProperties)
    if (std::string_view(p.name) == name) return static_cast<omfProperty_t>(p.code);
  return OMFI_NoProperty;
}

const char* omfsPropertyName(ToolkitFile* file, omfProperty_t prop) {
  if (!omfsFileIsValid(file)) return nullptr;
  auto it = file->properties.find(prop);
  // The text belongs to the registry entry; callers must not free it or keep it beyond the file.
  return it == file->properties.end() ? nullptr : it->second.name.c_str();
}

CMProperty omfsPropCodeToCMProperty(ToolkitFile* file, omfProperty_t prop) {
  if (!omfsFileIsValid(file)) return nullptr;
  const std::uint32_t id = BentoPropertyOf(file, prop);
  return id == bento::kNone ? nullptr : file->c().IdHandle(id);
}

CMType omfsTypeCodeToCMType(ToolkitFile* file, omfType_t type) {
  if (!omfsFileIsValid(file)) return nullptr;
  const auto& ids = BentoTypesOf(file, type);
  return ids.empty() ? nullptr : file->c().IdHandle(ids.front());
}
