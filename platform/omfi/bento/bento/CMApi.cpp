/*
 * Answers the C-style value calls by checking the handles and passing the work to the container
 * that owns them. CMObject and CMValue are the same pointer type, so isValue is what tells a wrong
 * kind of handle apart at run time.
 */
#include "bento/CMApi.h"

#include "bento/Container.h"

namespace {

// Indices and IDs mean something only within one container, so handles from different containers
// find nothing.
std::uint32_t ValueOf(CMObject object, CMProperty property, CMType type) {
  if (!object || !property || !type || object->isValue || object->index == bento::kNone) return bento::kNone;
  if (object->container() != property->container() || object->container() != type->container()) return bento::kNone;
  return object->container()->FindValue(object->index, property->id(), type->id());
}

}  // namespace

CMCount CMTallyValues(CMObject object, CMProperty property, CMType type) {
  return ValueOf(object, property, type) == bento::kNone ? 0 : 1;
}

CMValue CMUseValue(CMObject object, CMProperty property, CMType type) {
  const std::uint32_t v = ValueOf(object, property, type);
  if (v == bento::kNone) return nullptr;
  CMValue value = object->container()->ValueHandle(v);
  value->Use();
  return value;
}

CMSize CMGetValueSize(CMValue value) {
  if (!value || !value->isValue) return 0;
  return value->container()->ValueAt(value->index).size;
}

// A return of 0 can mean a bad handle, an offset at or past the end, or a failed read.
CMSize CMReadValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize) {
  if (!value || !value->isValue || !buffer) return 0;
  std::size_t got = 0;
  if (maxSize > SIZE_MAX) maxSize = SIZE_MAX;
  if (!value->container()->ReadValue(value->index, offset, buffer, static_cast<std::size_t>(maxSize), &got)) return 0;
  return got;
}

CMGlobalName CMGetGlobalName(CMObject object) {
  if (!object || object->isValue) return nullptr;
  return object->container()->GlobalName(object->id());
}

void CMDropObjectUse(CMObject object) {
  if (object && object->uses > 0) --object->uses;
}
