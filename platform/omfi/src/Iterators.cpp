// Iterators, the walk over an object's stored properties, and edit-rate conversion.
#include <cmath>
#include <new>

#include "FileState.h"

// Creates and destroys iterators, walks an object's stored properties and converts positions
// between edit rates. Each iterator is registered with its file; closing the file clears the
// iterator's file pointer, after which walks fail but omfiIterDestroy still works. The first walk
// binds a fresh iterator to one kind of walk and one owner, and nothing here rewinds it.
bool IterUsable(ToolkitIterator* iter) {
  return iter && iter->magic == kIterMagic && iter->file && omfsFileIsValid(iter->file);
}

omfErr_t omfiIterCreate(ToolkitFile* file, ToolkitIterator** iter) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!iter) return OM_ERR_NULL_PARAM;
  auto* it = new (std::nothrow) ToolkitIterator;
  if (!it) return OM_ERR_NOMEMORY;
  it->magic = kIterMagic;
  it->file = file;
  file->iterators.insert(it);
  *iter = it;
  return OM_ERR_NONE;
}

omfErr_t omfiIterDestroy(ToolkitIterator* iter) {
  if (!iter || iter->magic != kIterMagic) return OM_ERR_BAD_ITHDL;
  if (iter->file) iter->file->iterators.erase(iter);
  iter->magic = 0;
  delete iter;
  return OM_ERR_NONE;
}

omfErr_t omfsObjectWalkProperties(ToolkitIterator* iter, ToolkitObject obj, omfProperty_t* prop, omfType_t* type) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, obj)) return OM_ERR_BAD_OBJHDL;
  bento::Container& c = file->c();
  if (iter->kind == IterKind::kNone) {
    iter->kind = IterKind::kProperties;
    iter->owner = obj;
    iter->valueCursor = c.FirstValue(obj->index);
  }
  if (iter->kind != IterKind::kProperties || iter->owner != obj) return OM_ERR_ITER_WRONG_TYPE;
  while (iter->valueCursor != bento::kNone) {
    const bento::Value& v = c.ValueAt(iter->valueCursor);
    // Advanced before the filters, so that a skipped value can't stall the loop and the next call
    // resumes after the property returned.
    iter->valueCursor = v.next;
    if (v.property < bento::kFirstUserId) continue;  // the container's own
    auto p = file->codeOfBentoProperty.find(v.property);
    if (p == file->codeOfBentoProperty.end()) continue;
    auto t = file->codeOfBentoType.find(v.type);
    if (prop) *prop = static_cast<omfProperty_t>(p->second);
    if (type) *type = t == file->codeOfBentoType.end() ? omfi_NoTypeGiven : static_cast<omfType_t>(t->second);
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

omfErr_t omfiPositionConvertRate(Rational fromRate, omfPosition_t position, Rational toRate, std::int32_t rounding,
                                 omfPosition_t* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  // The source numerator ends up in the divisor, so zero is refused there; a zero target numerator
  // is allowed and gives position 0.
  if (fromRate.denominator == 0 || toRate.denominator == 0 || fromRate.numerator == 0) return OM_ERR_ZERO_DIVIDE;
  const double from = double(fromRate.numerator) / fromRate.denominator;
  const double to = double(toRate.numerator) / toRate.denominator;
  if (from == to) {
    *out = position;
    return OM_ERR_NONE;
  }
  // position x (denFrom x numTo) / (numFrom x denTo), exact in 128 bits.
  const __int128 num = static_cast<__int128>(position) * fromRate.denominator * toRate.numerator;
  const __int128 den = static_cast<__int128>(fromRate.numerator) * toRate.denominator;
  // Division truncates toward zero, and the remainder decides the rounding. Position 12 from 24/1
  // to 25/1 is 300 / 24: q is 12 and r is 12. Normal rounding doubles r to 24, which reaches den,
  // and gives 13; position -12 gives -13, so halves move away from zero. Position 10 leaves 250 /
  // 24, which is 10 normally and 11 with ceiling.
  __int128 q = num / den;
  const __int128 r = num % den;
  if (rounding == kRoundCeiling && r != 0 && ((num > 0) == (den > 0))) q += 1;
  if (rounding == kRoundNormal && r != 0) {
    const __int128 twice = (r < 0 ? -r : r) * 2;
    if (twice >= (den < 0 ? -den : den)) q += ((num > 0) == (den > 0)) ? 1 : -1;
  }
  if (q > INT64_MAX || q < INT64_MIN) return OM_ERR_64BIT_TRUNCATION;
  *out = static_cast<omfPosition_t>(q);
  return OM_ERR_NONE;
}
