// The locators of a source mob's descriptor: counting, walking and the path text of each kind.
#include <cstring>
#include <string>

#include "media/MediaState.h"

namespace {

// Leaves *out untouched when the property is absent, so callers must pass in an empty string.
omfErr_t Text(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::string* out) {
  char buf[4096];
  const omfErr_t e = omfsGetStringProp(file, obj, prop, buf, sizeof buf);
  if (e == OM_ERR_PROP_NOT_PRESENT) return OM_ERR_NONE;  // an absent path is an empty one
  if (e == OM_ERR_NONE) *out = buf;
  return e;
}

}  // namespace

// Locators hang on the mob's descriptor, not on the mob, so a mob without a readable descriptor
// gives an error rather than a count of 0.
omfErr_t omfmMobCountLocators(ToolkitFile* file, ToolkitObject mob, std::int32_t* count) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!count) return OM_ERR_NULL_PARAM;
  ToolkitObject descriptor = nullptr;
  if (omfErr_t e = media::Descriptor(file, mob, &descriptor); e != OM_ERR_NONE) return e;
  *count = omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator);
  return OM_ERR_NONE;
}

omfErr_t omfmMobWalkLocators(ToolkitIterator* iter, ToolkitObject mob, ToolkitObject* locator) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!locator) return OM_ERR_NULL_PARAM;
  ToolkitFile* file = iter->file;
  ToolkitObject descriptor = nullptr;
  // Looked up again on every call, because the iterator remembers only the mob.
  if (omfErr_t e = media::Descriptor(file, mob, &descriptor); e != OM_ERR_NONE) return e;
  // The first call ties a fresh iterator to this mob and fixes the count. Later calls must pass
  // the same mob, and an iterator busy with another kind of walk is refused.
  if (iter->kind == IterKind::kNone) {
    iter->kind = IterKind::kLocators;
    iter->owner = mob;
    iter->next = 1;
    iter->count = omfsCountObjRefArrayElems(file, descriptor, OMFI_MDES_Locator);
  }
  if (iter->kind != IterKind::kLocators || iter->owner != mob) return OM_ERR_ITER_WRONG_TYPE;
  if (iter->next > iter->count) return OM_ERR_NO_MORE_OBJECTS;
  // Elements count from 1. The position moves on even when the read fails, so the next call tries
  // the following locator.
  return omfsGetObjRefArrayElem(file, descriptor, OMFI_MDES_Locator, iter->next++, locator);
}

// kind and path are written only at the end, so an error leaves both as they were.
omfErr_t omfmLocatorDescribe(ToolkitFile* file, ToolkitObject locator, char kind[5], std::int32_t pathSize,
                             char* path) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!locator) return OM_ERR_NULLOBJECT;
  if (!kind || !path || pathSize <= 0) return OM_ERR_NULL_PARAM;
  char cls[5] = "";
  if (omfErr_t e = omfsObjectGetClassID(file, locator, cls); e != OM_ERR_NONE) return e;
  std::string text;
  omfErr_t e = OM_ERR_NONE;
  if (std::strcmp(cls, "DOSL") == 0) e = Text(file, locator, OMFI_DOSL_PathName, &text);
  else if (std::strcmp(cls, "WINL") == 0) e = Text(file, locator, OMFI_WINL_PathName, &text);
  else if (std::strcmp(cls, "UNXL") == 0) e = Text(file, locator, OMFI_UNXL_PathName, &text);
  else if (std::strcmp(cls, "TXTL") == 0) e = Text(file, locator, OMFI_TXTL_Name, &text);
  else if (std::strcmp(cls, "NETL") == 0) e = Text(file, locator, OMFI_NETL_URLString, &text);
  else if (std::strcmp(cls, "MACL") == 0) {
    std::string volume;
    e = Text(file, locator, OMFI_MACL_FileName, &text);
    if (e == OM_ERR_NONE) e = Text(file, locator, OMFI_MACL_VName, &volume);
    // Volume "Audio" and file "Take1" give "Audio:Take1". A file name that already has a colon is
    // taken as a full path and kept.
    if (e == OM_ERR_NONE && !volume.empty() && text.find(':') == std::string::npos) text = volume + ":" + text;
  } else {
    return OM_ERR_LOCATOR_KIND;
  }
  if (e != OM_ERR_NONE) return e;
  // Leaves room for the terminator. With pathSize 5 and "abcé", 5 bytes long, n starts at 4, where
  // the second byte of é stands; the loop below steps back to 3 and the path becomes "abc".
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(pathSize) - 1);
  // Never end inside a UTF-8 character.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(path, text.data(), n);
  path[n] = '\0';
  // Five bytes, so the terminator comes along.
  std::memcpy(kind, cls, 5);
  return OM_ERR_NONE;
}
