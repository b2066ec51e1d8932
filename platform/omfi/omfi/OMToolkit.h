// The OMF Interchange toolkit: session, files, objects and properties, mobs, tracks and
// components, iterators. Every call returns an omfErr_t (0 on success) unless it answers a
// question directly; outputs are written only on success. Nothing throws.
#pragma once

#include <string>

#include "omfi/OMErrors.h"
#include "omfi/OMTypes.h"

// ---------------------------------------------------------------------------------------------
// Session

typedef omfErr_t (*ToolkitStatusHook)(ToolkitSession* session);
typedef void (*ToolkitMediaCloseHook)(ToolkitSession* session);

struct ToolkitSessionState;

struct ToolkitSession {
  std::int32_t containerErrorNumber;  // non-zero after a container failure
  std::string containerErrorText;
  bool mediaReady;
  ToolkitStatusHook statusHook;
  ToolkitMediaCloseHook mediaCloseHook;
  ProductIdentification identification;
  ToolkitSessionState* state;  // the toolkit's own
};

// The process-wide slot of the active session (the caller may clear it).
extern ToolkitSession* omfsActiveSession;

// Starts a session carrying the fixed product identification and puts it in omfsActiveSession.
omfErr_t omfsSessionStart();
// Closes every file still open (created ones are discarded), runs the media-close hook, frees
// the session in omfsActiveSession.
omfErr_t omfsSessionStop();
bool omfsSessionIsValid(const ToolkitSession* session);

// Media-layer start-up as far as reading needs it.
omfErr_t omfmJpegTablesInstall(ToolkitSession* session);
omfErr_t omfmCodecTablesInit(ToolkitSession* session);
omfErr_t omfmInit(ToolkitSession* session);
// What the media-close hook is set to: releases what the codec tables hold.
void omfmCodecTablesRelease(ToolkitSession* session);

// ---------------------------------------------------------------------------------------------
// Files

omfErr_t omfsFileOpenForRead(const char* path, ToolkitSession* session, ToolkitFile** file);
// The same on bytes in memory (the name stands for the path in messages).
omfErr_t omfsFileOpenBytes(const void* bytes, std::size_t size, const char* name, ToolkitSession* session,
                           ToolkitFile** file);
omfErr_t omfsFileCloseAndFree(ToolkitFile* file);

bool omfsFileIsValid(const ToolkitFile* file);
omfErr_t omfsFileGetRevision(ToolkitFile* file, std::int32_t* revision);  // a FileRevision
bool omfsFileIsRaw(const ToolkitFile* file);
bool omfsFileIsBigEndian(const ToolkitFile* file);  // the OMF byte order ('MM')
ToolkitSession* omfsFileGetSession(const ToolkitFile* file);
ToolkitObject omfsFileGetHead(ToolkitFile* file);
// The read-validation switch: on, reads of unknown classes and private properties may be refused.
bool omfsFileGetCheckFlag(const ToolkitFile* file);
void omfsFileSetCheckFlag(ToolkitFile* file, bool on);

// ---------------------------------------------------------------------------------------------
// Objects and properties. `prop` is a property code (standard or given to a file's private name).

bool omfsObjectIsOfClass(ToolkitFile* file, ToolkitObject obj, const char* classID, omfErr_t* err);
omfErr_t omfsObjectGetClassID(ToolkitFile* file, ToolkitObject obj, char classID[5]);
std::int32_t omfsObjectGetContainerID(ToolkitFile* file, ToolkitObject obj);
bool omfsIsPropPresent(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type);
// Code of a property name as the file knows it (0 when it does not).
omfProperty_t omfsPropertyCodeFromName(ToolkitFile* file, const char* name);
const char* omfsPropertyName(ToolkitFile* file, omfProperty_t prop);

omfErr_t omfsGetObjRefProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject* out);
omfErr_t omfsGetStringProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, char* buf, std::int32_t size);
omfErr_t omfsGetUniqueNameProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, char* buf,
                               std::int32_t size);
omfErr_t omfsGetUIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, UID* out);
omfErr_t omfsGetPositionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t* out);
omfErr_t omfsGetLengthProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t* out);
omfErr_t omfsGetRationalProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational* out);
omfErr_t omfsGetExactEditRateProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational* out);
omfErr_t omfsGetProductVersionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ProductVersion* out);
omfErr_t omfsGetTimeStampProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, TimeStamp* out);
omfErr_t omfsGetBooleanProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, bool* out);
omfErr_t omfsGetInt8Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int8_t* out);
omfErr_t omfsGetUInt8Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint8_t* out);
omfErr_t omfsGetInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t* out);
omfErr_t omfsGetUInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint16_t* out);
omfErr_t omfsGetInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t* out);
omfErr_t omfsGetUInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint32_t* out);
omfErr_t omfsGetArgIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfArgIDType_t* out);
// A 16-bit enumeration (fade, interpolation, edit hint, attribute kind, 1.x track kind ...),
// whatever its stored type.
omfErr_t omfsGetEnum16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t* out);

// Raw typed read: `size` bytes from `offset` of the value stored with `type`; with `swap` the
// bytes are turned from the file's byte order into the machine's (for a number of `size` bytes).
omfErr_t omfsPropertyReadData(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t offset,
                              bool swap, omfType_t type, std::int32_t size, void* buf);
// Size of the stored value, whatever its type.
omfErr_t omfsPropertyGetSize(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t* size);

// Arrays (1-based indices) and references. For omfi_ObjRefArray the element size is the file's
// reference size whatever is passed, and an element is read as its 4-byte key.
omfErr_t omfsArrayPropCount(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type,
                            std::int32_t elementSize, std::int32_t* count);
omfErr_t omfsArrayPropReadElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfType_t type,
                               std::int32_t elementSize, std::int32_t index, void* buf);
omfErr_t omfsObjRefResolveKey(ToolkitFile* file, const void* key, ToolkitObject* out);
std::int32_t omfsCountObjRefArrayElems(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop);
omfErr_t omfsGetObjRefArrayElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t index,
                                ToolkitObject* out);
std::int32_t omfsCountMobIndexEntries(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop);
omfErr_t omfsGetMobIndexEntry(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t index,
                              UID* mobID, ToolkitObject* out);

// Stored properties of an object, in stored order.
omfErr_t omfsObjectWalkProperties(ToolkitIterator* iter, ToolkitObject obj, omfProperty_t* prop, omfType_t* type);
CMProperty omfsPropCodeToCMProperty(ToolkitFile* file, omfProperty_t prop);
CMType omfsTypeCodeToCMType(ToolkitFile* file, omfType_t type);

// `value` in `radix` into `buf` of `size` bytes; "*err*" when it does not fit.
omfErr_t omfsFormatInteger(std::int64_t value, std::int32_t radix, std::int32_t size, char* buf);

// ---------------------------------------------------------------------------------------------
// Iterators and mobs

omfErr_t omfiIterCreate(ToolkitFile* file, ToolkitIterator** iter);
omfErr_t omfiIterDestroy(ToolkitIterator* iter);

omfErr_t omfiMobListCountKind(ToolkitFile* file, std::int32_t mobKind, std::int32_t* count);
omfErr_t omfiFileWalkMobs(ToolkitIterator* iter, ToolkitFile* file, const ToolkitSearchCriteria* criteria,
                          ToolkitObject* mob);
omfErr_t omfsFindSourceMobByID(ToolkitFile* file, UID id, ToolkitObject* mob);
omfErr_t omfiMobGetMobID(ToolkitFile* file, ToolkitObject mob, UID* id);
omfErr_t omfiMobDescribe(ToolkitFile* file, ToolkitObject mob, UID* id, std::int32_t nameSize, char* name);
omfErr_t omfiMobCountTracks(ToolkitFile* file, ToolkitObject mob, std::int32_t* count);
omfErr_t omfiMobWalkTracks(ToolkitIterator* iter, ToolkitObject mob, const ToolkitSearchCriteria* criteria,
                           ToolkitObject* track);
omfErr_t omfiMobFindTrackByID(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject* track);
bool omfiMobIsComposition(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsMaster(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsSource(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsFile(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsTape(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsFilm(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);
bool omfiMobIsPrimary(ToolkitFile* file, ToolkitObject mob, omfErr_t* err);

// ---------------------------------------------------------------------------------------------
// Tracks and components

omfErr_t omfiTrackDescribe(ToolkitFile* file, ToolkitObject track, Rational* editRate, std::int32_t nameSize,
                           char* name, omfPosition_t* origin, std::uint32_t* trackID, ToolkitObject* segment);
omfErr_t omfiTrackReadSegment(ToolkitFile* file, ToolkitObject track, Rational* editRate, ToolkitObject* segment);
omfErr_t omfiTrackReadDescription(ToolkitFile* file, ToolkitObject track, std::int32_t nameSize, char* name,
                                  omfPosition_t* origin, std::uint32_t* trackID);
// A slot that is a track: one with a track description (always in 1.x).
bool omfiTrackIsTrack(ToolkitFile* file, ToolkitObject track, omfErr_t* err);
omfErr_t omfiTrackGetPhysicalNumber(ToolkitFile* file, ToolkitObject track, std::uint32_t* number);
omfErr_t omfiTrackGetLabelNumber(ToolkitFile* file, ToolkitObject track, std::int16_t* label);

omfErr_t omfiComponentDescribe(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject* datakind, omfLength_t* length);
omfErr_t omfiComponentReadLength(ToolkitFile* file, ToolkitObject cpnt, omfLength_t* length);
omfErr_t omfiSegmentReadLength(ToolkitFile* file, ToolkitObject segment, omfLength_t* length);

omfErr_t omfiSequenceCountComponents(ToolkitFile* file, ToolkitObject sequence, std::int32_t* count);
omfErr_t omfiSequenceWalkComponents(ToolkitIterator* iter, ToolkitObject sequence,
                                    const ToolkitSearchCriteria* criteria, omfPosition_t* position,
                                    ToolkitObject* cpnt);

omfErr_t omfiSourceClipDescribe(ToolkitFile* file, ToolkitObject clip, ToolkitObject* datakind, omfLength_t* length,
                                SourceRef* ref);
omfErr_t omfiSourceClipReadRef(ToolkitFile* file, ToolkitObject clip, SourceRef* ref);
omfErr_t omfiSourceClipFollowRef(ToolkitFile* file, ToolkitObject clip, ToolkitObject* mob);
omfErr_t omfiSourceClipReadFades(ToolkitFile* file, ToolkitObject clip, omfLength_t* fadeInLength,
                                 std::int32_t* fadeInType, bool* fadeInPresent, omfLength_t* fadeOutLength,
                                 std::int32_t* fadeOutType, bool* fadeOutPresent);

omfErr_t omfiTransitionDescribe(ToolkitFile* file, ToolkitObject tran, ToolkitObject* datakind, omfLength_t* length,
                                omfPosition_t* cutPoint, ToolkitObject* effect);

omfErr_t omfiEffectDescribe(ToolkitFile* file, ToolkitObject effect, ToolkitObject* datakind, omfLength_t* length,
                            ToolkitObject* definition);
omfErr_t omfiEffectDefFindByID(ToolkitFile* file, const char* effectID, ToolkitObject* definition, omfErr_t* err);
omfErr_t omfiEffectDefDescribe(ToolkitFile* file, ToolkitObject definition, std::int32_t idSize, char* id,
                               std::int32_t nameSize, char* name, std::int32_t descSize, char* description,
                               omfArgIDType_t* bypass, bool* isTimeWarp);
omfErr_t omfiEffectCountSlots(ToolkitFile* file, ToolkitObject effect, std::int32_t* count);
omfErr_t omfiEffectWalkSlots(ToolkitIterator* iter, ToolkitObject effect, ToolkitObject* slot);
omfErr_t omfiEffectSlotDescribe(ToolkitFile* file, ToolkitObject slot, omfArgIDType_t* argID, ToolkitObject* value);
omfErr_t omfiEffectFindSlotByArgID(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t argID,
                                   ToolkitObject* value);
omfErr_t omfiEffectReadFinalRendering(ToolkitFile* file, ToolkitObject effect, ToolkitObject* clip);
omfErr_t omfiEffectReadWorkingRendering(ToolkitFile* file, ToolkitObject effect, ToolkitObject* clip);
omfErr_t omfiEffectGetBypassOverride(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t* argID);

// Decoders of the audio effects: outputs not present in the effect stay as they were.
omfErr_t omfiDecodeMonoAudioMixdown(ToolkitFile* file, ToolkitObject effect, std::int32_t capacity,
                                    ToolkitObject* inputs, std::int32_t* count);
omfErr_t omfiDecodeMonoAudioGain(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input, ToolkitObject* level);
omfErr_t omfiDecodeStereoAudioGain(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input,
                                   ToolkitObject* level);
omfErr_t omfiDecodeMonoAudioDissolve(ToolkitFile* file, ToolkitObject effect, ToolkitObject* inputA,
                                     ToolkitObject* inputB, ToolkitObject* level);
omfErr_t omfiDecodeStereoAudioDissolve(ToolkitFile* file, ToolkitObject effect, ToolkitObject* inputA,
                                       ToolkitObject* inputB, ToolkitObject* level);
omfErr_t omfiDecodeMonoAudioPan(ToolkitFile* file, ToolkitObject effect, ToolkitObject* input, ToolkitObject* pan);

omfErr_t omfiSelectorDescribe(ToolkitFile* file, ToolkitObject selector, ToolkitObject* datakind,
                              omfLength_t* length, ToolkitObject* selected);
omfErr_t omfiSelectorCountAlternates(ToolkitFile* file, ToolkitObject selector, std::int32_t* count);
omfErr_t omfiSelectorWalkAlternates(ToolkitIterator* iter, ToolkitObject selector, ToolkitObject* alternate);

omfErr_t omfiNestCountSlots(ToolkitFile* file, ToolkitObject nest, std::int32_t* count);
omfErr_t omfiNestWalkSlots(ToolkitIterator* iter, ToolkitObject nest, ToolkitObject* slot);
omfErr_t omfiScopeRefDescribe(ToolkitFile* file, ToolkitObject scopeRef, ToolkitObject* datakind,
                              omfLength_t* length, std::uint32_t* relativeScope, std::uint32_t* relativeSlot);

omfErr_t omfiConstValueDescribe(ToolkitFile* file, ToolkitObject value, ToolkitObject* datakind, omfLength_t* length,
                                std::int32_t bufSize, std::int32_t* bytesRead, void* buf);
omfErr_t omfiDataValueReadSize(ToolkitFile* file, ToolkitObject valueOrPoint, omfLength_t* size);
// Up to `bufSize` bytes of the data value in `prop` (OMFI_CVAL_Value or OMFI_CTLP_Value), as stored.
omfErr_t omfiDataValueReadBytes(ToolkitFile* file, ToolkitObject value, omfProperty_t prop, ToolkitObject datakind,
                                std::int32_t bufSize, std::int32_t* bytesRead, void* buf);
omfErr_t omfiVaryValueDescribe(ToolkitFile* file, ToolkitObject value, ToolkitObject* datakind,
                               std::int32_t* interpolation, omfLength_t* length);
omfErr_t omfiVaryValueCountPoints(ToolkitFile* file, ToolkitObject value, std::int32_t* count);
omfErr_t omfiVaryValueWalkPoints(ToolkitIterator* iter, ToolkitObject value, ToolkitObject* point);
omfErr_t omfiControlPointDescribe(ToolkitFile* file, ToolkitObject point, Rational* time, std::int32_t* editHint,
                                  ToolkitObject* datakind, std::int32_t bufSize, std::int32_t* bytesRead,
                                  void* buf);

omfErr_t omfiTimecodeDescribe(ToolkitFile* file, ToolkitObject timecode, omfLength_t* length, TimecodeValue* value);

omfErr_t omfiDatakindFindByName(ToolkitFile* file, const char* name, ToolkitObject* datakind, omfErr_t* status);
omfErr_t omfiDatakindReadName(ToolkitFile* file, ToolkitObject datakind, std::int32_t size, char* buf);
bool omfiDatakindHasName(ToolkitFile* file, ToolkitObject datakind, const char* name, omfErr_t* err);
omfErr_t omfiDatakindFromTrackKind(ToolkitFile* file, std::int16_t trackKind, ToolkitObject* datakind);

omfErr_t omfiPositionConvertRate(Rational fromRate, omfPosition_t position, Rational toRate, std::int32_t rounding,
                                 omfPosition_t* out);
