// Typed reads of property values: which stored types each OMF type accepts in both revisions,
// sizes checked against what the type needs, numbers turned from the file's byte order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "FileState.h"
#include "bento/Endian.h"

namespace {

// The file is checked first because IsFileObject needs a valid one, so a bad file handle is
// reported even when obj is null too. FindAnyValue, FindValue and FindPreferredValue run this
// before they touch the container.
omfErr_t Usable(ToolkitFile* file, ToolkitObject obj) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, obj)) return OM_ERR_BAD_OBJHDL;
  return OM_ERR_NONE;
}

// The type's code when it is one of `types`, else 0.
std::int32_t CodeIn(ToolkitFile* file, std::uint32_t bentoType, std::initializer_list<std::int32_t> types) {
  // Both a Bento type the file has no code for and a type outside the list give 0, so callers
  // cannot tell these two cases apart.
  auto it = file->codeOfBentoType.find(bentoType);
  if (it == file->codeOfBentoType.end()) return 0;
  return std::find(types.begin(), types.end(), it->second) != types.end() ? it->second : 0;
}

}  // namespace

// Takes the first value the object holds for the property, whatever its type. The caller has to
// judge the bytes by their size, as omfsGetEnum16Prop does. *value is written only on success.
omfErr_t FindAnyValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::uint32_t* value) {
  if (omfErr_t e = Usable(file, obj); e != OM_ERR_NONE) return e;
  const std::uint32_t bentoProp = BentoPropertyOf(file, prop);
  // A property the container has no number for cannot be held by an object, so this counts as
  // absence and not as a failure.
  if (bentoProp == bento::kNone) return OM_ERR_PROP_NOT_PRESENT;
  bento::Container& c = file->c();
  for (std::uint32_t v = c.FirstValue(obj->index); v != bento::kNone; v = c.NextValue(v)) {
    if (c.PropertyAt(v) == bentoProp) {
      *value = v;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_PROP_NOT_PRESENT;
}

// Walks the object's values in stored order and stops at the first whose type is in the list. The
// order of `types` therefore carries no preference; FindPreferredValue is for callers that need
// one. typeFound may be null.
omfErr_t FindValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, std::initializer_list<std::int32_t> types,
                   std::uint32_t* value, std::int32_t* typeFound) {
  if (omfErr_t e = Usable(file, obj); e != OM_ERR_NONE) return e;
  const std::uint32_t bentoProp = BentoPropertyOf(file, prop);
  if (bentoProp == bento::kNone) return OM_ERR_PROP_NOT_PRESENT;
  bento::Container& c = file->c();
  bool present = false;
  for (std::uint32_t v = c.FirstValue(obj->index); v != bento::kNone; v = c.NextValue(v)) {
    if (c.PropertyAt(v) != bentoProp) continue;
    // Remembered so that a property held only in other types ends as OM_ERR_BADTYPE, while a
    // missing one ends as OM_ERR_PROP_NOT_PRESENT.
    present = true;
    if (const std::int32_t code = CodeIn(file, c.TypeAt(v), types); code != 0) {
      *value = v;
      if (typeFound) *typeFound = code;
      return OM_ERR_NONE;
    }
  }
  return present ? OM_ERR_BADTYPE : OM_ERR_PROP_NOT_PRESENT;
}

namespace {

// The value of `prop` in the first of `types`, in their order, that the object holds it in
// (an object may hold a property in more than one type); errors as FindValue's.
omfErr_t FindPreferredValue(ToolkitFile* file, ToolkitObject obj, std::int32_t prop, const std::int32_t* types,
                            std::size_t count, std::uint32_t* value) {
  if (omfErr_t e = Usable(file, obj); e != OM_ERR_NONE) return e;
  const std::uint32_t bentoProp = BentoPropertyOf(file, prop);
  if (bentoProp == bento::kNone) return OM_ERR_PROP_NOT_PRESENT;
  bento::Container& c = file->c();
  bool present = false;
  // `best` is the rank of the best match so far, and `count` means no match yet. Rank 0 cannot be
  // beaten, so reaching it ends the walk.
  std::size_t best = count;
  for (std::uint32_t v = c.FirstValue(obj->index); v != bento::kNone && best != 0; v = c.NextValue(v)) {
    if (c.PropertyAt(v) != bentoProp) continue;
    present = true;
    auto it = file->codeOfBentoType.find(c.TypeAt(v));
    if (it == file->codeOfBentoType.end()) continue;
    // Only ranks below `best` are tried, so a later value replaces an earlier one only if its type
    // is strictly preferred. With omfsGetLengthProp's list, an omfi_Length64 value sets best to 3,
    // and an omfi_Length32 value after it sets best to 0 and stops the search. Of two values with
    // the same type, the first one stays.
    for (std::size_t i = 0; i < best; ++i)
      if (types[i] == it->second) {
        best = i;
        *value = v;
      }
  }
  if (best < count) return OM_ERR_NONE;
  return present ? OM_ERR_BADTYPE : OM_ERR_PROP_NOT_PRESENT;
}

}  // namespace

// The value index must come from a successful Find call; bento::kNone is not checked for here.
std::uint64_t ValueSize(ToolkitFile* file, std::uint32_t value) { return file->c().ValueAt(value).size; }

omfErr_t ReadValueBytes(ToolkitFile* file, std::uint32_t value, std::uint64_t offset, void* buf, std::size_t size) {
  std::size_t got = 0;
  if (!file->c().ReadValue(value, offset, buf, size, &got)) return OM_ERR_BENTO_PROBLEM;
  // A read that comes up short is an error, so after OM_ERR_NONE the whole buffer is filled.
  // Callers rely on this and decode without checking the length again.
  return got == size ? OM_ERR_NONE : OM_ERR_BAD_PROPSIZE;
}

std::uint16_t Swap16(ToolkitFile* file, const std::uint8_t* p) { return bento::Load16(p, file->omfBigEndian); }
std::uint32_t Swap32(ToolkitFile* file, const std::uint8_t* p) { return bento::Load32(p, file->omfBigEndian); }
std::uint64_t Swap64(ToolkitFile* file, const std::uint8_t* p) {
  // Eight-byte numbers are one integer in the file's order, not two words.
  std::uint64_t v = 0;
  // Byte i of the result, counted from the lowest, comes from p[i] in a little-endian file and
  // from p[7 - i] in a big-endian one. In the latter p[7] lands at shift 0 and p[0] at shift 56.
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[file->omfBigEndian ? 7 - i : i]} << (8 * i);
  return v;
}

// Turns the 4-byte key at `offset` into an object handle. The key goes to the container together
// with the value it was read from, so the two have to stay paired. *out is left alone on failure.
omfErr_t ReadReference(ToolkitFile* file, std::uint32_t value, std::uint64_t offset, ToolkitObject* out) {
  std::uint8_t key[4];
  if (omfErr_t e = ReadValueBytes(file, value, offset, key, 4); e != OM_ERR_NONE) return e;
  // Four zero bytes stand for "no object". They are caught before the lookup so that callers can
  // tell an empty reference from one whose target cannot be found.
  if (key[0] == 0 && key[1] == 0 && key[2] == 0 && key[3] == 0) return OM_ERR_NULLOBJECT;
  bento::ObjectId id = 0;
  if (!file->c().ResolveReference(value, key, &id)) return OM_ERR_BENTO_PROBLEM;
  ToolkitObject target = HandleOfId(file, id);
  // The key did resolve to an id, but the file has no handle for that id.
  if (!target) return OM_ERR_DANGLING_REF;
  *out = target;
  return OM_ERR_NONE;
}

namespace {

// The stored width of a reference in bytes. Only the first four are read as the key, also where
// eight are stored. The file is dereferenced, so it must have been validated before this call.
std::size_t ReferenceSize(ToolkitFile* file) { return file->v1() ? 8 : 4; }

// Shared path for the fixed-size types: find the value, insist on the exact size, read the bytes,
// decode them. *out is written last, so a failed call leaves the caller's variable as it was.
template <typename T>
omfErr_t ReadFixed(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::initializer_list<std::int32_t> types,
                   std::size_t size, T* out, T (*decode)(ToolkitFile*, const std::uint8_t*)) {
  if (!out) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, types, &v); e != OM_ERR_NONE) return e;
  // The size must match exactly, neither shorter nor longer. This also keeps `decode` within bytes
  // that were really read.
  if (ValueSize(file, v) != size) return OM_ERR_BAD_PROPSIZE;
  // Has to hold the largest `size` passed in, which is now 12 for a UID. Raise it before adding a
  // type wider than 16 bytes.
  std::uint8_t bytes[16];
  if (omfErr_t e = ReadValueBytes(file, v, 0, bytes, size); e != OM_ERR_NONE) return e;
  *out = decode(file, bytes);
  return OM_ERR_NONE;
}

// Copies text into the caller's buffer and terminates it. Text that does not fit is cut without an
// error: with size 5, a stored "abcdefg" comes back as "abcd" and OM_ERR_NONE.
omfErr_t ReadText(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::initializer_list<std::int32_t> types,
                  char* buf, std::int32_t size) {
  if (!buf || size <= 0) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, types, &v); e != OM_ERR_NONE) return e;
  // One byte is held back for the terminator. With size 1 nothing is read and the result is an
  // empty string.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(ValueSize(file, v), size - 1));
  std::string text(n, '\0');
  if (omfErr_t e = ReadValueBytes(file, v, 0, text.data(), n); e != OM_ERR_NONE) return e;
  // Stored text may or may not carry its own terminator. Cutting at the first zero byte drops any
  // padding behind it, and c_str() supplies the terminator where none was stored.
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return OM_ERR_NONE;
}

}  // namespace

// Accepts the same two types as omfsGetUniqueNameProp. The order in which they are listed makes no
// difference, because FindValue goes by the order of the object's values.
omfErr_t omfsGetStringProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, char* buf, std::int32_t size) {
  return ReadText(file, obj, prop, {omfi_String, omfi_UniqueName}, buf, size);
}

omfErr_t omfsGetUniqueNameProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, char* buf,
                               std::int32_t size) {
  return ReadText(file, obj, prop, {omfi_UniqueName, omfi_String}, buf, size);
}

omfErr_t omfsGetUIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, UID* out) {
  // Twelve bytes: three 4-byte numbers, each put in order by itself. The first is signed, the
  // other two are not.
  return ReadFixed<UID>(file, obj, prop, {omfi_UID}, 12, out, [](ToolkitFile* f, const std::uint8_t* p) {
    return UID{static_cast<std::int32_t>(Swap32(f, p)), Swap32(f, p + 4), Swap32(f, p + 8)};
  });
}

namespace {

// A position or length in whichever width it was stored.
omfErr_t ReadWide(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::initializer_list<std::int32_t> narrow,
                  std::initializer_list<std::int32_t> wide, std::int64_t* out, bool narrowUnsigned) {
  if (!out) return OM_ERR_NULL_PARAM;
  // Narrow types go in ahead of wide ones, and that order is the preference FindPreferredValue
  // applies. The longest list passed in has five entries; anything past eight would be dropped
  // silently.
  std::int32_t all[8];
  std::size_t count = 0;
  for (std::initializer_list<std::int32_t> list : {narrow, wide})
    for (std::int32_t t : list)
      if (count < std::size(all)) all[count++] = t;
  std::uint32_t v = bento::kNone;
  omfErr_t e = FindPreferredValue(file, obj, prop, all, count, &v);
  if (e != OM_ERR_NONE) return e;
  std::uint8_t bytes[8];
  const std::uint64_t size = ValueSize(file, v);
  // The width comes from the stored size and not from the type that matched, so an 8-byte value
  // under a narrow type is still read whole.
  if (size == 8) {
    if ((e = ReadValueBytes(file, v, 0, bytes, 8)) != OM_ERR_NONE) return e;
    *out = static_cast<std::int64_t>(Swap64(file, bytes));
  } else if (size == 4) {
    if ((e = ReadValueBytes(file, v, 0, bytes, 4)) != OM_ERR_NONE) return e;
    // Four bytes have to be widened with the right sign. Raw 0xFFFFFFFE becomes 4294967294 for a
    // length and -2 for a position.
    const std::uint32_t raw = Swap32(file, bytes);
    *out = narrowUnsigned ? std::int64_t{raw} : std::int64_t{static_cast<std::int32_t>(raw)};
  } else {
    return OM_ERR_BAD_PROPSIZE;
  }
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t omfsGetPositionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t* out) {
  return ReadWide(file, obj, prop, {omfi_Position32, omfi_Int32}, {omfi_Position64, omfi_Int64}, out, false);
}

omfErr_t omfsGetLengthProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t* out) {
  // Passing true makes every 4-byte length unsigned, including one stored as omfi_Int32, so
  // lengths above 2147483647 survive in four bytes.
  return ReadWide(file, obj, prop, {omfi_Length32, omfi_Int32, omfi_UInt32}, {omfi_Length64, omfi_Int64}, out, true);
}

omfErr_t omfsGetRationalProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational* out) {
  // Numerator and denominator are passed on as stored. A zero denominator is not rejected here, so
  // code that divides by it must check.
  return ReadFixed<Rational>(file, obj, prop, {omfi_Rational, omfi_ExactEditRate}, 8, out,
                             [](ToolkitFile* f, const std::uint8_t* p) {
                               return Rational{static_cast<std::int32_t>(Swap32(f, p)),
                                               static_cast<std::int32_t>(Swap32(f, p + 4))};
                             });
}

omfErr_t omfsGetExactEditRateProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational* out) {
  return omfsGetRationalProp(file, obj, prop, out);
}

omfErr_t omfsGetProductVersionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ProductVersion* out) {
  // Ten bytes, five 2-byte numbers. The last two change places on the way out: the struct takes
  // bytes 8 and 9 before bytes 6 and 7, so the decoder must not be straightened into ascending
  // offsets.
  return ReadFixed<ProductVersion>(file, obj, prop, {omfi_ProductVersion}, 10, out,
                                   [](ToolkitFile* f, const std::uint8_t* p) {
                                     // Stored: major, minor, tertiary, type, patch level.
                                     return ProductVersion{Swap16(f, p), Swap16(f, p + 2), Swap16(f, p + 4),
                                                           Swap16(f, p + 8), Swap16(f, p + 6)};
                                   });
}

omfErr_t omfsGetTimeStampProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, TimeStamp* out) {
  // Five bytes: a 4-byte time in the file's order, then one flag byte for which any nonzero value
  // counts as true.
  return ReadFixed<TimeStamp>(file, obj, prop, {omfi_TimeStamp}, 5, out, [](ToolkitFile* f, const std::uint8_t* p) {
    return TimeStamp{Swap32(f, p), p[4] != 0};
  });
}

omfErr_t omfsGetBooleanProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, bool* out) {
  return ReadFixed<bool>(file, obj, prop, {omfi_Boolean}, 1, out,
                         [](ToolkitFile*, const std::uint8_t* p) { return p[0] != 0; });
}

omfErr_t omfsGetInt8Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int8_t* out) {
  return ReadFixed<std::int8_t>(file, obj, prop, {omfi_Int8}, 1, out,
                                [](ToolkitFile*, const std::uint8_t* p) { return static_cast<std::int8_t>(p[0]); });
}

omfErr_t omfsGetUInt8Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint8_t* out) {
  return ReadFixed<std::uint8_t>(file, obj, prop, {omfi_UInt8}, 1, out,
                                 [](ToolkitFile*, const std::uint8_t* p) { return p[0]; });
}

omfErr_t omfsGetInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t* out) {
  return ReadFixed<std::int16_t>(file, obj, prop, {omfi_Int16}, 2, out, [](ToolkitFile* f, const std::uint8_t* p) {
    return static_cast<std::int16_t>(Swap16(f, p));
  });
}

omfErr_t omfsGetUInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint16_t* out) {
  return ReadFixed<std::uint16_t>(file, obj, prop, {omfi_UInt16}, 2, out, Swap16);
}

omfErr_t omfsGetInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t* out) {
  return ReadFixed<std::int32_t>(file, obj, prop, {omfi_Int32}, 4, out, [](ToolkitFile* f, const std::uint8_t* p) {
    return static_cast<std::int32_t>(Swap32(f, p));
  });
}

omfErr_t omfsGetUInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint32_t* out) {
  return ReadFixed<std::uint32_t>(file, obj, prop, {omfi_UInt32}, 4, out, Swap32);
}

omfErr_t omfsGetArgIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfArgIDType_t* out) {
  return ReadFixed<std::int32_t>(file, obj, prop, {omfi_ArgIDType, omfi_Int32}, 4, out,
                                 [](ToolkitFile* f, const std::uint8_t* p) {
                                   return static_cast<std::int32_t>(Swap32(f, p));
                                 });
}

// Enumerations are accepted under any type, since only the width is checked. Two bytes are
// sign-extended, so 0xFFFF gives -1, the same result as 0xFFFFFFFF in four bytes.
omfErr_t omfsGetEnum16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindAnyValue(file, obj, prop, &v); e != OM_ERR_NONE) return e;
  std::uint8_t bytes[4];
  const std::uint64_t size = ValueSize(file, v);
  if (size != 2 && size != 4) return OM_ERR_BAD_PROPSIZE;
  if (omfErr_t e = ReadValueBytes(file, v, 0, bytes, static_cast<std::size_t>(size)); e != OM_ERR_NONE) return e;
  *out = size == 2 ? static_cast<std::int16_t>(Swap16(file, bytes)) : static_cast<std::int32_t>(Swap32(file, bytes));
  return OM_ERR_NONE;
}

omfErr_t omfsGetObjRefProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, {omfi_ObjRef}, &v); e != OM_ERR_NONE) return e;
  // The full stored width is checked, eight bytes or four by revision, although ReadReference then
  // takes only the first four.
  if (ValueSize(file, v) != ReferenceSize(file)) return OM_ERR_BAD_PROPSIZE;
  ToolkitObject target = nullptr;
  if (omfErr_t e = ReadReference(file, v, 0, &target); e != OM_ERR_NONE) return e;
  // Use() is called only once the reference has resolved, so a failed call leaves no handle to
  // account for. omfsGetObjRefArrayElem and omfsGetMobIndexEntry return their handles without this
  // call.
  target->Use();
  *out = target;
  return OM_ERR_NONE;
}

// Any failure reads as "not present", including a bad file or object handle and a property held
// only in another type. Use FindValue where the cause matters.
bool omfsIsPropPresent(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type) {
  std::uint32_t v = bento::kNone;
  if (type == omfi_NoTypeGiven) return FindAnyValue(file, obj, prop, &v) == OM_ERR_NONE;
  return FindValue(file, obj, prop, {type}, &v) == OM_ERR_NONE;
}

// Gives the size of the first value held for the property in any type. For an array this includes
// the two count bytes at its front.
omfErr_t omfsPropertyGetSize(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t* size) {
  if (!size) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindAnyValue(file, obj, prop, &v); e != OM_ERR_NONE) return e;
  *size = static_cast<omfLength_t>(ValueSize(file, v));
  return OM_ERR_NONE;
}

// Raw read of part of a value in exactly the given type. The range must lie wholly inside the
// value, or ReadValueBytes reports the short read.
omfErr_t omfsPropertyReadData(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t offset,
                              bool swap, omfType_t type, std::int32_t size, void* buf) {
  if (!buf || size < 0 || offset < 0) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, {type}, &v); e != OM_ERR_NONE) return e;
  if (omfErr_t e = ReadValueBytes(file, v, static_cast<std::uint64_t>(offset), buf, static_cast<std::size_t>(size));
      e != OM_ERR_NONE)
    return e;
  // Remembers which value the key came from, because omfsObjRefResolveKey is given only the key
  // bytes. Resolve a key before reading another one from a different value.
  if (type == omfi_ObjRef) file->keyValue = v;
  // Bytes of a big-endian file are reversed into little-endian order; those of a little-endian
  // file already are. The whole buffer is taken as one number, so a caller reading two 2-byte
  // numbers at once must not ask for the swap.
  if (swap && file->omfBigEndian && (size == 2 || size == 4 || size == 8))
    std::reverse(static_cast<std::uint8_t*>(buf), static_cast<std::uint8_t*>(buf) + size);
  return OM_ERR_NONE;
}

// --- arrays ------------------------------------------------------------------------------------

namespace {

// The array's value and its element count.
omfErr_t FindArray(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type, std::int32_t elementSize,
                   std::uint32_t* value, std::int32_t* count) {
  if (!count || elementSize <= 0) return OM_ERR_NULL_PARAM;
  // FindValue checks the file as well, but ReferenceSize below dereferences it first.
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  // References are as wide as the file's revision makes them, whatever the caller expects.
  if (type == omfi_ObjRefArray) elementSize = static_cast<std::int32_t>(ReferenceSize(file));
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindValue(file, obj, prop, {type}, &v); e != OM_ERR_NONE) return e;
  const std::uint64_t size = ValueSize(file, v);
  // An array starts with a 2-byte count, so anything shorter is malformed. Exactly two bytes is a
  // valid empty array. The check also keeps `size - 2` from wrapping around.
  if (size < 2) return OM_ERR_BAD_PROPSIZE;
  // Segments may repeat the same bytes: an array larger than its file is not believed.
  if (size > file->c().fileSize()) return OM_ERR_BAD_ARRAYCOUNT;
  // The stored count saturates for long arrays; the size tells the truth.
  const std::uint64_t n = (size - 2) / static_cast<std::uint64_t>(elementSize);
  // The count is handed out as a signed 32-bit number. As an example of the division above, a
  // 26-byte reference array with 8-byte elements gives (26 - 2) / 8 = 3, and leftover bytes that
  // do not fill an element are ignored.
  if (n > INT32_MAX) return OM_ERR_BAD_ARRAYCOUNT;
  *count = static_cast<std::int32_t>(n);
  *value = v;
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t omfsArrayPropCount(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type,
                            std::int32_t elementSize, std::int32_t* count) {
  std::uint32_t v = bento::kNone;
  return FindArray(file, obj, prop, type, elementSize, &v, count);
}

// Elements are numbered from 1. `buf` must have room for elementSize bytes, or for 4 when the type
// is omfi_ObjRefArray, where elementSize has no influence on the stride.
omfErr_t omfsArrayPropReadElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type,
                               std::int32_t elementSize, std::int32_t index, void* buf) {
  std::int32_t count = 0;
  if (!buf) return OM_ERR_NULL_PARAM;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindArray(file, obj, prop, type, elementSize, &v, &count); e != OM_ERR_NONE) return e;
  if (index < 1 || index > count) return OM_ERR_BADINDEX;
  // An element of a reference array is handed over as its 4-byte key.
  std::size_t stride = static_cast<std::size_t>(elementSize), size = stride;
  if (type == omfi_ObjRefArray) {
    stride = ReferenceSize(file);
    size = 4;
  }
  // Skips the 2-byte count and the elements before this one. Element 3 with a stride of 8 starts
  // at 2 + 2 * 8 = 18. Widening before the multiplication keeps large offsets from overflowing.
  const std::uint64_t at = 2 + std::uint64_t(index - 1) * stride;
  if (omfErr_t e = ReadValueBytes(file, v, at, buf, size); e != OM_ERR_NONE) return e;
  // Set whatever the element type is, so that a key inside a larger element can be resolved by
  // omfsObjRefResolveKey too.
  file->keyValue = v;
  return OM_ERR_NONE;
}

// Second half of a two-step read: omfsArrayPropReadElem or omfsPropertyReadData delivers the key
// and records its value in keyValue, and this call resolves the key against that value.
omfErr_t omfsObjRefResolveKey(ToolkitFile* file, const void* key, ToolkitObject* out) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!key || !out) return OM_ERR_NULL_PARAM;
  const auto* k = static_cast<const std::uint8_t*>(key);
  if (k[0] == 0 && k[1] == 0 && k[2] == 0 && k[3] == 0) return OM_ERR_NULLOBJECT;
  bento::ObjectId id = 0;
  if (file->keyValue != bento::kNone) {
    if (!file->c().ResolveReference(file->keyValue, k, &id)) return OM_ERR_BENTO_PROBLEM;
  } else {
    // With no value remembered, the key itself is taken as an object id. It is read in the
    // container's byte order, which is kept apart from the omfBigEndian flag used for property
    // numbers.
    id = bento::Load32(k, file->c().bigEndian());
  }
  ToolkitObject target = HandleOfId(file, id);
  if (!target) return OM_ERR_DANGLING_REF;
  *out = target;
  return OM_ERR_NONE;
}

// Errors also come back as 0, so a missing property looks the same as an empty array.
std::int32_t omfsCountObjRefArrayElems(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop) {
  std::int32_t n = 0;
  if (!omfsFileIsValid(file)) return 0;
  return omfsArrayPropCount(file, obj, prop, omfi_ObjRefArray, static_cast<std::int32_t>(ReferenceSize(file)), &n) ==
                 OM_ERR_NONE
             ? n
             : 0;
}

// Finds and resolves in one step through ReadReference, without touching keyValue, so a key the
// caller still has to resolve keeps its value.
omfErr_t omfsGetObjRefArrayElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t index,
                                ToolkitObject* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  const auto elem = static_cast<std::int32_t>(ReferenceSize(file));
  std::int32_t count = 0;
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindArray(file, obj, prop, omfi_ObjRefArray, elem, &v, &count); e != OM_ERR_NONE) return e;
  if (index < 1 || index > count) return OM_ERR_BADINDEX;
  ToolkitObject target = nullptr;
  if (omfErr_t e = ReadReference(file, v, 2 + std::uint64_t(index - 1) * elem, &target); e != OM_ERR_NONE) return e;
  *out = target;
  return OM_ERR_NONE;
}

std::int32_t omfsCountMobIndexEntries(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop) {
  std::int32_t n = 0;
  // Each entry takes 20 bytes: a 12-byte UID followed by an object reference.
  return omfsArrayPropCount(file, obj, prop, omfi_MobIndex, 20, &n) == OM_ERR_NONE ? n : 0;
}

omfErr_t omfsGetMobIndexEntry(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t index,
                              UID* mobID, ToolkitObject* out) {
  std::uint8_t entry[20];
  if (omfErr_t e = omfsArrayPropReadElem(file, obj, prop, omfi_MobIndex, 20, index, entry); e != OM_ERR_NONE)
    return e;
  std::uint32_t v = bento::kNone;
  // Repeats the search that omfsArrayPropReadElem has just completed with the same arguments,
  // because that call does not return the value index ReadReference needs.
  FindValue(file, obj, prop, {omfi_MobIndex}, &v);
  ToolkitObject target = nullptr;
  // The reference lies 12 bytes into the entry, behind the UID. For index 2 the offset is 2 + 20 +
  // 12 = 34. It is resolved before either output is written, so an entry with an empty or dangling
  // reference yields no UID either.
  if (omfErr_t e = ReadReference(file, v, 2 + std::uint64_t(index - 1) * 20 + 12, &target); e != OM_ERR_NONE)
    return e;
  if (mobID)
    *mobID = UID{static_cast<std::int32_t>(Swap32(file, entry)), Swap32(file, entry + 4), Swap32(file, entry + 8)};
  if (out) *out = target;
  return OM_ERR_NONE;
}

std::int32_t omfsObjectGetContainerID(ToolkitFile* file, ToolkitObject obj) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  // Tested before obj, so a raw file gives this error even when obj is null.
  if (omfsFileIsRaw(file)) return OM_ERR_FILE_NOT_OMFI;
  if (!obj) return OM_ERR_NULLOBJECT;
  return static_cast<std::int32_t>(obj->id());
}

omfErr_t omfsFormatInteger(std::int64_t value, std::int32_t radix, std::int32_t size, char* buf) {
  if (!buf || size <= 0 || radix < 2 || radix > 16) return OM_ERR_NULL_PARAM;
  // Radix 2 needs the most room: 64 digits and a minus sign, 65 characters.
  char digits[72];
  int n = 0;
  // Negating in unsigned arithmetic keeps the smallest 64-bit value well defined, as its magnitude
  // does not fit in a signed one.
  std::uint64_t u = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Digits come out lowest first and are turned around when copied. The body runs at least once,
  // so 0 prints as "0".
  do {
    digits[n++] = "0123456789abcdef"[u % static_cast<std::uint64_t>(radix)];
    u /= static_cast<std::uint64_t>(radix);
  } while (u);
  if (value < 0) digits[n++] = '-';
  // The terminator needs a place too. -255 in radix 16 is "-ff", which takes a size of 4; with
  // size 3 the buffer receives the marker cut to "*e" along with the error.
  if (n + 1 > size) {
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", "*err*");
    return OM_ERR_INTERN_TOO_SMALL;
  }
  for (int i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
  buf[n] = '\0';
  return OM_ERR_NONE;
}
