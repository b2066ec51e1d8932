// Effects, their definitions and slots, renderings, and the decoders of the audio effects.
#include <algorithm>
#include <cstring>

#include "FileState.h"

namespace {

// Reads effects with their definitions, slots and renderings, and picks the inputs and controls of
// audio effects out of the slots. Kind and length come from omfiComponentDescribe, as for other
// components. An effect's arguments are a list of slots, each pairing an argument ID with a value;
// the decoders look them up through omfiEffectFindSlotByArgID and return the value objects without
// evaluating them. Looking up definitions by ID uses an index kept on the file, which is extended
// or rebuilt as the definition list changes.
omfErr_t Check(ToolkitFile* file, ToolkitObject obj) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, obj)) return OM_ERR_BAD_OBJHDL;
  return OM_ERR_NONE;
}

bool Is(ToolkitFile* file, ToolkitObject obj, const char* cls) { return IsKindOf(file, ClassOf(file, obj), MakeTag(cls)); }

// Reads an optional text. No buffer or no room means that the caller does not want it, and that
// succeeds without a read. A missing property gives an empty string, while other errors are passed
// on.
omfErr_t Text(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t size, char* buf) {
  if (!buf || size <= 0) return OM_ERR_NONE;
  omfErr_t e = omfsGetStringProp(file, obj, prop, buf, size);
  if (e == OM_ERR_PROP_NOT_PRESENT) {
    buf[0] = '\0';
    return OM_ERR_NONE;
  }
  return e;
}

}  // namespace

omfErr_t omfiEffectDescribe(ToolkitFile* file, ToolkitObject effect, ToolkitObject* datakind, omfLength_t* length,
                            ToolkitObject* definition) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  ToolkitObject kind = nullptr, def = nullptr;
  omfLength_t len = 0;
  if (file->v1()) {
    // 1.x has no effect objects; its transitions and track groups are described as effects
    // without a definition.
    if (!Is(file, effect, "TRKG")) return OM_ERR_NOT_EFFECT;
  } else {
    if (!Is(file, effect, "EFFE")) return OM_ERR_NOT_EFFECT;
    // The definition is read even when the caller passes null for it, so a 2.x effect without one
    // is always an error.
    if (omfErr_t e = omfsGetObjRefProp(file, effect, OMFI_EFFE_EffectKind, &def); e != OM_ERR_NONE) return e;
  }
  if (omfErr_t e = omfiComponentDescribe(file, effect, &kind, &len); e != OM_ERR_NONE) return e;
  if (datakind) *datakind = kind;
  if (length) *length = len;
  if (definition) *definition = def;
  return OM_ERR_NONE;
}

// An unknown ID is not an error: the call succeeds and the definition is null, so callers must
// test the pointer as well as the result.
omfErr_t omfiEffectDefFindByID(ToolkitFile* file, const char* effectID, ToolkitObject* definition, omfErr_t* err) {
  if (err) *err = OM_ERR_NONE;
  if (!omfsFileIsValid(file)) return err ? (*err = OM_ERR_BAD_FHDL) : OM_ERR_BAD_FHDL;
  if (!effectID || !definition) return OM_ERR_NULL_PARAM;
  *definition = nullptr;
  // No definitions are looked up in a 1.x file; the answer is the null stored above.
  if (file->v1()) return OM_ERR_NONE;
  // Writers look a definition up for every clip; the list is walked once, not per lookup.
  ToolkitFile::DefinitionIndex& index = file->definitionIndex;
  const std::int32_t n = omfsCountObjRefArrayElems(file, file->head, OMFI_HEAD_DefinitionObjects);
  // The index is good only while the entries it has seen stay as they were. A changed edit counter
  // or a list shorter than the part scanned throws it away, and the loop below starts over.
  if (index.edits != file->definitionEdits || n < index.scanned) {
    index = ToolkitFile::DefinitionIndex{};
    index.edits = file->definitionEdits;
  }
  // Goes on after the last entry scanned. With 10 scanned and 12 in the list, only 11 and 12 are
  // read; with no new entries the loop does not run.
  for (std::int32_t i = index.scanned + 1; i <= n; ++i) {
    ToolkitObject def = nullptr;
    char id[256];
    if (omfsGetObjRefArrayElem(file, file->head, OMFI_HEAD_DefinitionObjects, i, &def) != OM_ERR_NONE) continue;
    // The list holds other definitions too, such as data kinds. Entries passed over still count as
    // scanned and are not tried again until the index is rebuilt.
    if (!Is(file, def, "EDEF")) continue;
    if (omfsGetUniqueNameProp(file, def, OMFI_EDEF_EffectID, id, sizeof id) != OM_ERR_NONE) continue;
    // emplace does not replace an earlier entry with the same ID.
    index.byId.emplace(id, def);
  }
  // The maximum keeps the mark from falling if the count should come back negative.
  index.scanned = std::max(index.scanned, n);
  if (auto it = index.byId.find(effectID); it != index.byId.end()) *definition = it->second;
  return OM_ERR_NONE;  // not found: no definition, no error
}

omfErr_t omfiEffectDefDescribe(ToolkitFile* file, ToolkitObject definition, std::int32_t idSize, char* id,
                               std::int32_t nameSize, char* name, std::int32_t descSize, char* description,
                               omfArgIDType_t* bypass, bool* isTimeWarp) {
  if (omfErr_t e = Check(file, definition); e != OM_ERR_NONE) return e;
  if (!Is(file, definition, "EDEF")) return OM_ERR_WRONG_CLASS;
  // The ID is read only on request, but then it must be there, unlike the name and description,
  // which may be missing.
  if (id && idSize > 0) {
    if (omfErr_t e = omfsGetUniqueNameProp(file, definition, OMFI_EDEF_EffectID, id, idSize); e != OM_ERR_NONE)
      return e;
  }
  if (omfErr_t e = Text(file, definition, OMFI_EDEF_EffectName, nameSize, name); e != OM_ERR_NONE) return e;
  if (omfErr_t e = Text(file, definition, OMFI_EDEF_EffectDescription, descSize, description); e != OM_ERR_NONE)
    return e;
  omfArgIDType_t b = 0;
  bool warp = false;
  // Both are optional, so their results are ignored and a definition without them is still
  // described.
  omfsGetArgIDProp(file, definition, OMFI_EDEF_Bypass, &b);
  omfsGetBooleanProp(file, definition, OMFI_EDEF_IsTimeWarp, &warp);
  if (bypass) *bypass = b;
  if (isTimeWarp) *isTimeWarp = warp;
  return OM_ERR_NONE;
}

omfErr_t omfiEffectCountSlots(ToolkitFile* file, ToolkitObject effect, std::int32_t* count) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = omfsCountObjRefArrayElems(file, effect, OMFI_EFFE_EffectSlots);
  return OM_ERR_NONE;
}

omfErr_t omfiEffectWalkSlots(ToolkitIterator* iter, ToolkitObject effect, ToolkitObject* slot) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  if (!slot) return OM_ERR_NULL_PARAM;
  // The first call ties the iterator to this effect and fixes the count; slots added later are not
  // visited.
  if (iter->kind == IterKind::kNone) {
    iter->kind = IterKind::kEffectSlots;
    iter->owner = effect;
    iter->count = omfsCountObjRefArrayElems(file, effect, OMFI_EFFE_EffectSlots);
  }
  if (iter->kind != IterKind::kEffectSlots || iter->owner != effect) return OM_ERR_ITER_WRONG_TYPE;
  if (iter->next >= iter->count) return OM_ERR_NO_MORE_OBJECTS;
  // The index advances before the read, so a slot that fails is not returned to by the next call.
  return omfsGetObjRefArrayElem(file, effect, OMFI_EFFE_EffectSlots, ++iter->next, slot);
}

omfErr_t omfiEffectSlotDescribe(ToolkitFile* file, ToolkitObject slot, omfArgIDType_t* argID, ToolkitObject* value) {
  if (omfErr_t e = Check(file, slot); e != OM_ERR_NONE) return e;
  omfArgIDType_t id = 0;
  ToolkitObject v = nullptr;
  if (omfErr_t e = omfsGetArgIDProp(file, slot, OMFI_ESLT_ArgID, &id); e != OM_ERR_NONE) return e;
  // The value is followed only on request, so the argument ID can be had from a slot whose value
  // cannot be read.
  if (value) {
    if (omfErr_t e = omfsGetObjRefProp(file, slot, OMFI_ESLT_ArgValue, &v); e != OM_ERR_NONE) return e;
  }
  if (argID) *argID = id;
  if (value) *value = v;
  return OM_ERR_NONE;
}

// Searches the slots in order and returns the value of the first one with the argument ID. Without
// a match the result is OM_ERR_PROP_NOT_PRESENT.
omfErr_t omfiEffectFindSlotByArgID(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t argID, ToolkitObject* value) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  if (!value) return OM_ERR_NULL_PARAM;
  const std::int32_t n = omfsCountObjRefArrayElems(file, effect, OMFI_EFFE_EffectSlots);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject slot = nullptr;
    omfArgIDType_t id = 0;
    // Slots that cannot be read are passed over, so one bad slot does not hide a later match.
    if (omfsGetObjRefArrayElem(file, effect, OMFI_EFFE_EffectSlots, i, &slot) != OM_ERR_NONE) continue;
    if (omfsGetArgIDProp(file, slot, OMFI_ESLT_ArgID, &id) != OM_ERR_NONE || id != argID) continue;
    return omfsGetObjRefProp(file, slot, OMFI_ESLT_ArgValue, value);
  }
  return OM_ERR_PROP_NOT_PRESENT;
}

omfErr_t omfiEffectReadFinalRendering(ToolkitFile* file, ToolkitObject effect, ToolkitObject* clip) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  // A result other than OM_ERR_NONE from the property read goes straight to the caller, who must
  // be ready for an effect without a rendering.
  return omfsGetObjRefProp(file, effect, OMFI_EFFE_FinalRendering, clip);
}

omfErr_t omfiEffectReadWorkingRendering(ToolkitFile* file, ToolkitObject effect, ToolkitObject* clip) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  return omfsGetObjRefProp(file, effect, OMFI_EFFE_WorkingRendering, clip);
}

omfErr_t omfiEffectGetBypassOverride(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t* argID) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  return omfsGetArgIDProp(file, effect, OMFI_EFFE_BypassOverride, argID);
}

// --- decoders ------------------------------------------------------------------------------------

namespace {

// Leaves the caller's variable untouched when the slot is missing or its value cannot be read. The
// decoders report success all the same, so callers should set their variables to null beforehand
// to notice an absent slot.
void TakeSlot(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t arg, ToolkitObject* out) {
  ToolkitObject v = nullptr;
  if (out && omfiEffectFindSlotByArgID(file, effect, arg, &v) == OM_ERR_NONE) *out = v;
}

// Stricter than omfiEffectDescribe, which accepts 1.x track groups: the decoders need an object of
// class EFFE.
omfErr_t CheckEffect(ToolkitFile* file, ToolkitObject effect) {
  if (omfErr_t e = Check(file, effect); e != OM_ERR_NONE) return e;
  return Is(file, effect, "EFFE") ? OM_ERR_NONE : OM_ERR_NOT_EFFECT;
}

}  // namespace

omfErr_t omfiDecodeMonoAudioMixdown(ToolkitFile* file, ToolkitObject effect, std::int32_t capacity,
                                    ToolkitObject* inputs, std::int32_t* count) {
  if (omfErr_t e = CheckEffect(file, effect); e != OM_ERR_NONE) return e;
  std::int32_t found = 0;
  // Inputs are the slots 1, 2, ...; never more than the caller has room for.
  for (omfArgIDType_t arg = 1; found < capacity && inputs; ++arg) {
    ToolkitObject v = nullptr;
    // The first missing number ends the list: slots 1, 2 and 4 give two inputs.
    if (omfiEffectFindSlotByArgID(file, effect, arg, &v) != OM_ERR_NONE) break;
    inputs[found++] = v;
  }
  // With a null inputs array or no capacity the loop does not run, so the count is 0 and not the
  // number of inputs the effect has.
  if (count) *count = found;
  return OM_ERR_NONE;
}

omfErr_t omfiDecodeMonoAudioGain(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input, ToolkitObject* level) {
  if (omfErr_t e = CheckEffect(file, effect); e != OM_ERR_NONE) return e;
  // The input is argument -1 and the level argument 1. The sign is part of the ID, so the two do
  // not collide.
  TakeSlot(file, effect, -1, input);
  TakeSlot(file, effect, 1, level);
  return OM_ERR_NONE;
}

omfErr_t omfiDecodeStereoAudioGain(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input,
                                   ToolkitObject* level) {
  // Stereo gain uses the same argument IDs as mono, so one decoder serves both.
  return omfiDecodeMonoAudioGain(file, effect, input, level);
}

omfErr_t omfiDecodeMonoAudioDissolve(ToolkitFile* file, ToolkitObject effect, ToolkitObject* inputA,
                                     ToolkitObject* inputB, ToolkitObject* level) {
  if (omfErr_t e = CheckEffect(file, effect); e != OM_ERR_NONE) return e;
  TakeSlot(file, effect, -1, inputA);
  TakeSlot(file, effect, -2, inputB);
  // All three arguments of a dissolve are negative, the level included, whereas gain and pan keep
  // their control at 1.
  TakeSlot(file, effect, -3, level);
  return OM_ERR_NONE;
}

omfErr_t omfiDecodeStereoAudioDissolve(ToolkitFile* file, ToolkitObject effect, ToolkitObject* inputA,
                                       ToolkitObject* inputB, ToolkitObject* level) {
  return omfiDecodeMonoAudioDissolve(file, effect, inputA, inputB, level);
}

omfErr_t omfiDecodeMonoAudioPan(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input, ToolkitObject* pan) {
  if (omfErr_t e = CheckEffect(file, effect); e != OM_ERR_NONE) return e;
  TakeSlot(file, effect, -1, input);
  // Pan has the same layout as gain, with the pan value in the place of the level.
  TakeSlot(file, effect, 1, pan);
  return OM_ERR_NONE;
}
