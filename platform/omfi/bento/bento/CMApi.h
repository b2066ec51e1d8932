// The container value calls in the container library's own C style: objects, properties and
// types are CMObject handles (stable per stored object), values are CMValue handles.
#pragma once

#include <cstdint>

namespace bento {
struct HandleRecord;
}

typedef bento::HandleRecord* CMObject;
typedef CMObject CMProperty;
typedef CMObject CMType;
typedef bento::HandleRecord* CMValue;
typedef std::uint64_t CMCount;
typedef std::uint64_t CMSize;
typedef void* CMPtr;
typedef const char* CMGlobalName;

// Number of values `object` has for `property` with `type` (0 or 1).
CMCount CMTallyValues(CMObject object, CMProperty property, CMType type);
// The value of `object` for `property` with `type`, null when there is none.
CMValue CMUseValue(CMObject object, CMProperty property, CMType type);
CMSize CMGetValueSize(CMValue value);
// Copies up to `maxSize` bytes from `offset` of the value into `buffer`; returns how many.
CMSize CMReadValueData(CMValue value, CMPtr buffer, CMCount offset, CMSize maxSize);
// The global name of a property or type object, null when it has none.
CMGlobalName CMGetGlobalName(CMObject object);
// Gives one use of an object handle back; the object stays in the container.
void CMDropObjectUse(CMObject object);
