// Components of a created file: sequences with the transition rules, source clips and fades,
// fillers, transitions, effects with their definitions and slots, constant and varying values,
// nested scopes and scope references.
#include <cstring>
#include <string>

#include "WriteState.h"

namespace {

// Asks by class tag and drops the error detail, so a failed query reads as "not of this class".
bool Is(ToolkitFile* file, ToolkitObject obj, const char* cls) { return omfsObjectIsOfClass(file, obj, cls, nullptr); }

// Turns an unnamed data kind into an empty string, so that callers can compare names without a
// null check.
std::string KindName(ToolkitFile* file, ToolkitObject datakind) {
  const char* name = DatakindNameOf(file, datakind);
  return name ? name : "";
}

// A component may join a sequence of its own data kind; mono and stereo sound convert.
bool KindsMatch(const std::string& sequence, const std::string& component) {
  // Equal names always match, including two kinds that both have no name; the sound rule below
  // matters only for differing names.
  if (sequence == component) return true;
  const auto sound = [](const std::string& k) { return k == "omfi:data:Sound" || k == "omfi:data:StereoSound"; };
  return sound(sequence) && sound(component);
}

// Makes an object of class `cls` with the data kind and length that components share. If these
// cannot be written the new object is erased again, and `*out` is set only on success.
omfErr_t NewComponent(ToolkitFile* file, const char* cls, ToolkitObject datakind, omfLength_t length,
                      ToolkitObject* out) {
  if (!out) return OM_ERR_NULL_PARAM;
  ToolkitObject c = nullptr;
  omfErr_t e = NewObject(file, cls, &c);
  if (e == OM_ERR_NONE) e = PutKindAndLength(file, c, datakind, length);
  if (e != OM_ERR_NONE) {
    if (c) omfsObjectErase(file, c);
    return e;
  }
  *out = c;
  return OM_ERR_NONE;
}

// Data values of numeric kinds are numbers in the file's byte order; callers give them in the
// machine's.
omfErr_t EncodeValue(ToolkitFile* file, ToolkitObject datakind, std::int32_t size, const void* bytes,
                     std::vector<std::uint8_t>* out) {
  // A null pointer is accepted with size 0, which gives an empty value.
  if (size < 0 || (size && !bytes)) return OM_ERR_NULL_PARAM;
  const std::string kind = KindName(file, datakind);
  const auto* in = static_cast<const std::uint8_t*>(bytes);
  out->assign(in, in + size);
  // `need` is the exact size of a numeric kind and `width` the size of each number in it. A
  // Rational is 8 bytes in two 4-byte numbers, so numerator and denominator are stored separately.
  // Kinds not listed keep need at 0 and are copied as they stand, at any size.
  std::int32_t width = 0, need = 0;
  if (kind == "omfi:data:Rational") width = 4, need = 8;
  else if (kind == "omfi:data:Int32" || kind == "omfi:data:UInt32") width = need = 4;
  else if (kind == "omfi:data:Int16" || kind == "omfi:data:UInt16") width = need = 2;
  if (need == 0) return OM_ERR_NONE;
  if (size != need) return OM_ERR_BAD_VALUE_SIZE;
  // For a Rational the loop runs at offsets 0 and 4, for the 32-bit and 16-bit kinds once at 0.
  for (std::int32_t at = 0; at < size; at += width) {
    if (width == 4) {
      std::uint32_t v;
      // Copied through a local because the caller's bytes need not be aligned for a 32-bit read.
      std::memcpy(&v, in + at, 4);
      Store32(file, out->data() + at, v);
    } else {
      std::uint16_t v;
      std::memcpy(&v, in + at, 2);
      Store16(file, out->data() + at, v);
    }
  }
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t omfiComponentPutKindAndLength(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject datakind,
                                       omfLength_t length) {
  return PutKindAndLength(file, cpnt, datakind, length);
}

// Appends one component and keeps the sequence's length in step. The transition rules are judged
// from the record of the sequence's end held in the writer state, not by reading the component
// list back, so components have to be added through here for the record to hold.
omfErr_t omfiSequenceAddComponent(ToolkitFile* file, ToolkitObject sequence, ToolkitObject cpnt) {
  if (omfErr_t e = CheckWrite(file, sequence); e != OM_ERR_NONE) return e;
  if (omfErr_t e = CheckWrite(file, cpnt); e != OM_ERR_NONE) return e;
  if (!Is(file, sequence, "SEQU")) return OM_ERR_NOT_SEQUENCE;
  if (!Is(file, cpnt, "CPNT")) return OM_ERR_BADCLASS;
  if (cpnt == sequence) return OM_ERR_CYCLIC_REFERENCE;
  ToolkitObject seqKind = nullptr, kind = nullptr;
  omfLength_t seqLength = 0, length = 0;
  if (omfErr_t e = omfiComponentDescribe(file, sequence, &seqKind, &seqLength); e != OM_ERR_NONE) return e;
  // The component's kind and length are read here, once; changing its length after it has joined
  // does not update the sequence.
  if (omfErr_t e = omfiComponentDescribe(file, cpnt, &kind, &length); e != OM_ERR_NONE) return e;
  if (!KindsMatch(KindName(file, seqKind), KindName(file, kind))) return OM_ERR_DATAKIND_MISMATCH;
  // A transition overlaps the segments on both sides of it: it needs a segment before it that
  // is at least as long, never follows another transition, and the segment after it must be at
  // least as long too.
  WriteState::SequenceEnd& end = Writer(file)->sequences[sequence->index];
  const bool transition = Is(file, cpnt, "TRAN");
  // With a last segment of 100, a transition of 100 is accepted and one of 101 refused. After a
  // transition of 30, a segment of 29 is refused and one of 30 accepted.
  if (transition) {
    if (end.empty) return OM_ERR_LEADING_TRANSITION;
    if (end.lastIsTransition) return OM_ERR_ADJACENT_TRANSITION;
    if (length > end.lastSegment) return OM_ERR_TRANSITION_TOO_LONG;
  } else if (end.lastIsTransition && length < end.pendingTransition) {
    return OM_ERR_TRANSITION_TOO_LONG;
  }
  if (omfErr_t e = AppendReference(file, sequence, OMFI_SEQU_Components, cpnt); e != OM_ERR_NONE) return e;
  // A transition is subtracted because the segments on both sides play during it. Adding a segment
  // of 100, a transition of 20 and a segment of 50 gives 100, then 80, then 130, which is 100 + 50
  // less the shared 20.
  if (omfErr_t e = omfsPutLengthProp(file, sequence, OMFI_CPNT_Length, transition ? seqLength - length : seqLength + length);
      e != OM_ERR_NONE)
    return e;
  // Reached only when both the reference and the length are written, so a refused component leaves
  // the rules for the next one unchanged.
  end.empty = false;
  end.lastIsTransition = transition;
  // lastSegment is left alone by a transition and pendingTransition by a segment; lastIsTransition
  // tells which of them the next call has to consult.
  if (transition) end.pendingTransition = length;
  else end.lastSegment = length;
  return OM_ERR_NONE;
}

// Makes a clip that either points into a mob or, with an all-zero source ID, points nowhere and so
// ends the chain of sources.
omfErr_t omfiSourceClipNew(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, SourceRef ref,
                           ToolkitObject* clip) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  // The OR is zero only when all three parts are, so an ID with just one part set still has to
  // name a mob.
  const bool none = (ref.sourceID.prefix | ref.sourceID.major | ref.sourceID.minor) == 0;
  if (none) {
    // A clip without a source has no track or position either, so whatever the caller left in
    // these fields is not written.
    ref.sourceTrackID = 0;
    ref.startTime = 0;
  } else {
    // A clip names a mob of this file, so that readers can follow it.
    ToolkitObject mob = nullptr;
    // Looked up before anything is created: an unknown ID returns the lookup's error and adds no
    // object to the file. The mob therefore has to be registered before clips refer to it.
    if (omfErr_t e = omfsFindSourceMobByID(file, ref.sourceID, &mob); e != OM_ERR_NONE) return e;
  }
  ToolkitObject c = nullptr;
  omfErr_t e = NewComponent(file, "SCLP", datakind, length, &c);
  if (e == OM_ERR_NONE) e = omfsPutUIDProp(file, c, OMFI_SCLP_SourceID, ref.sourceID);
  if (e == OM_ERR_NONE) e = omfsPutUInt32Prop(file, c, OMFI_SCLP_SourceTrackID, ref.sourceTrackID);
  if (e == OM_ERR_NONE) e = omfsPutPositionProp(file, c, OMFI_SCLP_StartTime, ref.startTime);
  if (e != OM_ERR_NONE) return e;
  *clip = c;
  return OM_ERR_NONE;
}

// Checks all its arguments before the first property is written, so a refused call leaves the
// clip's fades as they were.
omfErr_t omfiSourceClipSetFade(ToolkitFile* file, ToolkitObject clip, omfLength_t fadeInLength,
                               std::int32_t fadeInType, omfLength_t fadeOutLength, std::int32_t fadeOutType) {
  if (omfErr_t e = CheckWrite(file, clip); e != OM_ERR_NONE) return e;
  if (!Is(file, clip, "SCLP")) return OM_ERR_NOT_SOURCE_CLIP;
  omfLength_t length = 0;
  if (omfErr_t e = omfiComponentReadLength(file, clip, &length); e != OM_ERR_NONE) return e;
  // Accepts the whole range between the two constants, ends included; a fade type numbered outside
  // it needs this test changed.
  const auto typeOk = [](std::int32_t t) { return t >= kFadeNone && t <= kFadeLinearDB; };
  if (!typeOk(fadeInType) || !typeOk(fadeOutType)) return OM_ERR_BADTYPE;
  // A fade may be as long as the clip but no longer: for a clip of 100, 100 passes and 101 gets
  // the same error as a negative length.
  if (fadeInLength < 0 || fadeOutLength < 0 || fadeInLength > length || fadeOutLength > length)
    return OM_ERR_REQUIRED_POSITIVE;
  omfErr_t e = omfsPutLengthProp(file, clip, OMFI_SCLP_FadeInLength, fadeInLength);
  if (e == OM_ERR_NONE) {
    std::uint8_t b[2];
    // PutValue is given raw bytes, so the 16-bit type is put into the file's byte order first.
    Store16(file, b, static_cast<std::uint16_t>(fadeInType));
    e = PutValue(file, clip, OMFI_SCLP_FadeInType, omfi_FadeType, b, 2);
  }
  if (e == OM_ERR_NONE) e = omfsPutLengthProp(file, clip, OMFI_SCLP_FadeOutLength, fadeOutLength);
  if (e == OM_ERR_NONE) {
    std::uint8_t b[2];
    Store16(file, b, static_cast<std::uint16_t>(fadeOutType));
    e = PutValue(file, clip, OMFI_SCLP_FadeOutType, omfi_FadeType, b, 2);
  }
  return e;
}

omfErr_t omfiFillerCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject* filler) {
  return NewComponent(file, "FILL", datakind, length, filler);
}

// Checks the transition by itself. How it fits between its neighbours is judged later, when
// omfiSequenceAddComponent places it.
omfErr_t omfiTransitionCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, omfPosition_t cutPoint,
                              ToolkitObject effect, ToolkitObject* transition) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  // Both ends count as inside: a transition of 20 takes cut points 0 to 20. A negative length
  // fails here too, since no cut point satisfies both tests.
  if (cutPoint < 0 || cutPoint > length) return OM_ERR_BAD_CUT_POINT;
  if (!effect || !Is(file, effect, "EFFE")) return OM_ERR_NOT_EFFECT;
  ToolkitObject t = nullptr;
  omfErr_t e = NewComponent(file, "TRAN", datakind, length, &t);
  if (e == OM_ERR_NONE) e = omfsPutPositionProp(file, t, OMFI_TRAN_CutPoint, cutPoint);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, t, OMFI_TRAN_Effect, effect);
  if (e != OM_ERR_NONE) return e;
  *transition = t;
  return OM_ERR_NONE;
}

// Returns the file's definition for the effect ID, making it on first use. When one exists it is
// handed back as it is, and the name, description and bypass of this call are ignored.
omfErr_t omfiEffectDefCreate(ToolkitFile* file, const char* effectID, const char* name, const char* description,
                             omfArgIDType_t bypass, ToolkitObject* definition) {
  if (!effectID || !definition) return OM_ERR_NULL_PARAM;
  // One definition per effect ID in a file.
  ToolkitObject existing = nullptr;
  if (omfErr_t e = omfiEffectDefFindByID(file, effectID, &existing, nullptr); e != OM_ERR_NONE) return e;
  if (existing) {
    *definition = existing;
    return OM_ERR_NONE;
  }
  ToolkitObject d = nullptr;
  omfErr_t e = NewObject(file, "EDEF", &d);
  if (e == OM_ERR_NONE) e = omfsPutUniqueNameProp(file, d, OMFI_EDEF_EffectID, effectID);
  // A null name or description leaves its property out altogether, while an empty string is
  // written as one.
  if (e == OM_ERR_NONE && name) e = omfsPutStringProp(file, d, OMFI_EDEF_EffectName, name);
  if (e == OM_ERR_NONE && description) e = omfsPutStringProp(file, d, OMFI_EDEF_EffectDescription, description);
  if (e == OM_ERR_NONE) e = omfsPutArgIDProp(file, d, OMFI_EDEF_Bypass, bypass);
  // Linked into the HEAD last, so the list receives a definition only once its properties are
  // complete.
  if (e == OM_ERR_NONE) e = AppendReference(file, file->head, OMFI_HEAD_DefinitionObjects, d);
  if (e != OM_ERR_NONE) return e;
  *definition = d;
  return OM_ERR_NONE;
}

// The new effect has no argument slots; omfiEffectAddArgSlot adds them one at a time.
omfErr_t omfiEffectCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject definition,
                          ToolkitObject* effect) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!definition || !Is(file, definition, "EDEF")) return OM_ERR_WRONG_CLASS;
  ToolkitObject fx = nullptr;
  omfErr_t e = NewComponent(file, "EFFE", datakind, length, &fx);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, fx, OMFI_EFFE_EffectKind, definition);
  if (e != OM_ERR_NONE) return e;
  *effect = fx;
  return OM_ERR_NONE;
}

// An argument is not stored on the effect directly: a slot object pairs the argument ID with its
// value segment, and the effect lists the slots. The slot is appended after both parts are set.
omfErr_t omfiEffectAddArgSlot(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t argID, ToolkitObject value) {
  if (omfErr_t e = CheckWrite(file, effect); e != OM_ERR_NONE) return e;
  if (!Is(file, effect, "EFFE")) return OM_ERR_NOT_EFFECT;
  if (!value || !Is(file, value, "SEGM")) return OM_ERR_BADCLASS;
  ToolkitObject slot = nullptr;
  omfErr_t e = NewObject(file, "ESLT", &slot);
  if (e == OM_ERR_NONE) e = omfsPutArgIDProp(file, slot, OMFI_ESLT_ArgID, argID);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, slot, OMFI_ESLT_ArgValue, value);
  if (e == OM_ERR_NONE) e = AppendReference(file, effect, OMFI_EFFE_EffectSlots, slot);
  return e;
}

omfErr_t omfiConstValueCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, std::int32_t size,
                              const void* value, ToolkitObject* constValue) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  std::vector<std::uint8_t> bytes;
  // Encoded before the component exists, so a wrong size, such as 2 bytes for an Int32, is refused
  // without adding an object.
  if (omfErr_t e = EncodeValue(file, datakind, size, value, &bytes); e != OM_ERR_NONE) return e;
  ToolkitObject c = nullptr;
  omfErr_t e = NewComponent(file, "CVAL", datakind, length, &c);
  if (e == OM_ERR_NONE) e = PutValue(file, c, OMFI_CVAL_Value, omfi_DataValue, bytes.data(), bytes.size());
  if (e != OM_ERR_NONE) return e;
  *constValue = c;
  return OM_ERR_NONE;
}

// Starts a varying value with no points; omfiVaryValueAddControlPoint fills it. The interpolation
// is fixed here and is not the caller's choice.
omfErr_t omfiVaryValueCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject* value) {
  ToolkitObject v = nullptr;
  const std::uint8_t none[2] = {0, 0};
  std::uint8_t linear[2];
  omfErr_t e = NewComponent(file, "VVAL", datakind, length, &v);
  if (e == OM_ERR_NONE) {
    Store16(file, linear, 2);
    e = PutValue(file, v, OMFI_VVAL_Interpolation, omfi_InterpKind, linear, 2);
  }
  // Writes an empty list, so that the property is present even if no point is ever added. The two
  // zero bytes read the same in either byte order.
  if (e == OM_ERR_NONE) e = PutValue(file, v, OMFI_VVAL_PointList, omfi_ObjRefArray, none, 2);
  if (e != OM_ERR_NONE) return e;
  *value = v;
  return OM_ERR_NONE;
}

omfErr_t omfiVaryValueAddControlPoint(ToolkitFile* file, ToolkitObject value, Rational time, std::int32_t editHint,
                                      ToolkitObject datakind, std::int32_t size, const void* bytes) {
  if (omfErr_t e = CheckWrite(file, value); e != OM_ERR_NONE) return e;
  if (!Is(file, value, "VVAL")) return OM_ERR_NOT_VALUE;
  // A point's time is a fraction of the value's length.
  if (time.denominator <= 0 || time.numerator < 0 || time.numerator > time.denominator) return OM_ERR_ZERO_DIVIDE;
  if (editHint < 0 || editHint > 4) return OM_ERR_BADTYPE;
  std::vector<std::uint8_t> encoded;
  if (omfErr_t e = EncodeValue(file, datakind, size, bytes, &encoded); e != OM_ERR_NONE) return e;
  // The data kind goes onto the point as a plain reference, without the PutKindAndLength step that
  // components go through, so its handle and class are checked here.
  if (omfErr_t e = CheckWrite(file, datakind); e != OM_ERR_NONE) return e;
  if (!Is(file, datakind, "DDEF")) return OM_ERR_BADDATAKIND;
  ToolkitObject point = nullptr;
  omfErr_t e = NewObject(file, "CTLP", &point);
  if (e == OM_ERR_NONE) e = omfsPutRationalProp(file, point, OMFI_CTLP_Time, time);
  if (e == OM_ERR_NONE) e = omfsPutObjRefProp(file, point, OMFI_CTLP_DataKind, datakind);
  if (e == OM_ERR_NONE) e = PutValue(file, point, OMFI_CTLP_Value, omfi_DataValue, encoded.data(), encoded.size());
  // A hint of 0 is expressed by leaving the property out, so a reader has to take a missing hint
  // as 0.
  if (e == OM_ERR_NONE && editHint != 0) {
    std::uint8_t b[2];
    Store16(file, b, static_cast<std::uint16_t>(editHint));
    e = PutValue(file, point, OMFI_CTLP_EditHint, omfi_EditHintType, b, 2);
  }
  // The point joins the list only when complete. It goes in as called, with no sorting by time
  // here.
  if (e == OM_ERR_NONE) e = AppendReference(file, value, OMFI_VVAL_PointList, point);
  return e;
}

// A nest may hold any segment but itself. The nest's own length is not changed by adding a slot.
omfErr_t omfiNestAddSlot(ToolkitFile* file, ToolkitObject nest, ToolkitObject segment) {
  if (omfErr_t e = CheckWrite(file, nest); e != OM_ERR_NONE) return e;
  if (!Is(file, nest, "NEST")) return OM_ERR_NOT_NESTED_SCOPE;
  if (!segment || !Is(file, segment, "SEGM")) return OM_ERR_BADCLASS;
  if (segment == nest) return OM_ERR_CYCLIC_REFERENCE;
  return AppendReference(file, nest, OMFI_NEST_Slots, segment);
}

// The scope and slot numbers are stored as given: at this point the reference is not yet placed in
// any nest that they could be checked against.
omfErr_t omfiScopeRefCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length,
                            std::uint32_t relativeScope, std::uint32_t relativeSlot, ToolkitObject* scopeRef) {
  ToolkitObject s = nullptr;
  omfErr_t e = NewComponent(file, "SREF", datakind, length, &s);
  if (e == OM_ERR_NONE) e = omfsPutUInt32Prop(file, s, OMFI_SREF_RelativeScope, relativeScope);
  if (e == OM_ERR_NONE) e = omfsPutUInt32Prop(file, s, OMFI_SREF_RelativeSlot, relativeSlot);
  if (e != OM_ERR_NONE) return e;
  *scopeRef = s;
  return OM_ERR_NONE;
}
