// Data kinds: the definitions a 2.x file stores, and for 1.x files, which store none, one made-up
// kind per track kind so that both revisions answer the same calls.
#include <cstring>

#include "FileState.h"
#include "write/WriteState.h"

namespace {

// 1.x track kinds and the data kinds they stand for.
constexpr const char* kTrackKindNames[] = {
    "omfi:data:NoDatakind", "omfi:data:Picture", "omfi:data:Sound", "omfi:data:Timecode", "omfi:data:Edgecode",
};
constexpr std::uint32_t kMadeUpKindBase = 0xFE000000u;

}  // namespace

void BuildDatakinds(ToolkitFile* file) {
  if (file->v1()) {
    for (std::int32_t k = 0; k < 5; ++k) {
      ToolkitObject h = file->c().IdHandle(kMadeUpKindBase + static_cast<std::uint32_t>(k));
      file->datakindByName.emplace(kTrackKindNames[k], h);
      file->datakindName.emplace(h, kTrackKindNames[k]);
    }
    return;
  }
  const std::int32_t n = omfsCountObjRefArrayElems(file, file->head, OMFI_HEAD_DefinitionObjects);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject def = nullptr;
    char name[256];
    if (omfsGetObjRefArrayElem(file, file->head, OMFI_HEAD_DefinitionObjects, i, &def) != OM_ERR_NONE) continue;
    if (omfsGetUniqueNameProp(file, def, OMFI_DDEF_DataKindID, name, sizeof name) != OM_ERR_NONE) continue;
    file->datakindByName.emplace(name, def);
    file->datakindName.emplace(def, name);
  }
}

ToolkitObject DatakindForTrackKind(ToolkitFile* file, std::int32_t trackKind) {
  // Kinds beyond the four the format names mean nothing to this toolkit.
  const std::int32_t k = trackKind >= 1 && trackKind <= 4 ? trackKind : 0;
  return file->datakindByName[kTrackKindNames[k]];
}

const char* DatakindNameOf(ToolkitFile* file, ToolkitObject datakind) {
  if (!datakind) return nullptr;
  auto it = file->datakindName.find(datakind);
  if (it != file->datakindName.end()) return it->second.c_str();
  // A definition that the HEAD does not list is still a definition.
  char name[256];
  if (!IsFileObject(file, datakind) ||
      omfsGetUniqueNameProp(file, datakind, OMFI_DDEF_DataKindID, name, sizeof name) != OM_ERR_NONE)
    return nullptr;
  return file->datakindName.emplace(datakind, name).first->second.c_str();
}

omfErr_t omfiDatakindFindByName(ToolkitFile* file, const char* name, ToolkitObject* datakind, omfErr_t* status) {
  if (status) *status = OM_ERR_NONE;
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!name || !datakind) return OM_ERR_NULL_PARAM;
  auto it = file->datakindByName.find(name);
  // A file being created makes the kinds it is asked for; a read one answers none.
  if (it == file->datakindByName.end() && file->writer) return MakeDatakind(file, name, datakind);
  *datakind = it == file->datakindByName.end() ? nullptr : it->second;
  return OM_ERR_NONE;
}

omfErr_t omfiDatakindReadName(ToolkitFile* file, ToolkitObject datakind, std::int32_t size, char* buf) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!datakind) return OM_ERR_NULLOBJECT;
  if (!buf || size <= 0) return OM_ERR_NULL_PARAM;
  const char* name = DatakindNameOf(file, datakind);
  if (!name) return OM_ERR_BADDATAKIND;
  const std::size_t n = std::min<std::size_t>(std::strlen(name), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, name, n);
  buf[n] = '\0';
  return OM_ERR_NONE;
}

bool omfiDatakindHasName(ToolkitFile* file, ToolkitObject datakind, const char* name, omfErr_t* err) {
  if (err) *err = OM_ERR_NONE;
  if (!omfsFileIsValid(file) || !datakind || !name) {
    if (err) *err = !omfsFileIsValid(file) ? OM_ERR_BAD_FHDL : OM_ERR_NULLOBJECT;
    return false;
  }
  const char* own = DatakindNameOf(file, datakind);
  return own && std::strcmp(own, name) == 0;
}

omfErr_t omfiDatakindFromTrackKind(ToolkitFile* file, std::int16_t trackKind, ToolkitObject* datakind) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!datakind) return OM_ERR_NULL_PARAM;
  if (!file->v1()) {
    if (trackKind < 0 || trackKind > 4) return OM_ERR_BADDATAKIND;
    return omfiDatakindFindByName(file, kTrackKindNames[trackKind], datakind, nullptr);
  }
  *datakind = DatakindForTrackKind(file, trackKind);
  return OM_ERR_NONE;
}
