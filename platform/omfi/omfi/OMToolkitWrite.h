// The writing half of the toolkit: creating OMF 2.x files and filling them with mobs, tracks,
// components, effects, values and attributes. Like the reading calls, every call returns an
// omfErr_t and writes its outputs only on success. A property is written only on an object whose
// class defines it, so that what the toolkit writes stays a valid file.
#pragma once

#include "omfi/OMToolkit.h"

// Byte orders a file can be created in ('II' and 'MM').
inline constexpr std::int16_t kByteOrderLittle = 0x4949;
inline constexpr std::int16_t kByteOrderBig = 0x4D4D;

// An audio or timecode track being written: its file, mob, track, sequence and data kind.
struct ToolkitSimpleTrack {
  std::uint32_t magic;
  ToolkitFile* file;
  ToolkitObject mob;
  ToolkitObject track;
  ToolkitObject sequence;  // null for a timecode track
  ToolkitObject datakind;
};

// ---------------------------------------------------------------------------------------------
// Files

// A new 2.x file at `path` in the active session, little-endian. It is written to a temporary
// file beside `path` that only a successful omfsFileCloseAndFree moves over `path`; a file still
// open when the session stops is discarded.
omfErr_t omfsFileCreateRev2(const char* path, ToolkitFile** file);
// The same in the given byte order (kByteOrderLittle or kByteOrderBig).
omfErr_t omfsFileCreateRev2InOrder(const char* path, std::int16_t byteOrder, ToolkitFile** file);
// Gives up a file being created: its temporary file is removed and `path` keeps whatever it held.
omfErr_t omfsFileDiscard(ToolkitFile* file);
bool omfsFileIsWritable(const ToolkitFile* file);
// Whether a media stream is being written into the file (the media layer says so).
bool omfsFileHasOpenWriteStream(const ToolkitFile* file);

// ---------------------------------------------------------------------------------------------
// Objects and properties

// A new object of a standard 2.x class, with its class property.
omfErr_t omfsObjectCreate(ToolkitFile* file, const char* classID, ToolkitObject* obj);
// Takes an object with all its properties out of the file; refused while anything refers to it.
omfErr_t omfsObjectErase(ToolkitFile* file, ToolkitObject obj);
// Appends an attribute ("ATTB") to the attribute list of an object whose class has one.
omfErr_t omfsObjectAddAttribute(ToolkitFile* file, ToolkitObject obj, ToolkitObject attribute);

omfErr_t omfsPutObjRefProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject value);
omfErr_t omfsPutStringProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, const char* value);
omfErr_t omfsPutUniqueNameProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, const char* value);
omfErr_t omfsPutUIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, UID value);
omfErr_t omfsPutPositionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t value);
omfErr_t omfsPutLengthProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfLength_t value);
omfErr_t omfsPutRationalProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, Rational value);
omfErr_t omfsPutBooleanProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, bool value);
omfErr_t omfsPutInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t value);
omfErr_t omfsPutUInt16Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint16_t value);
omfErr_t omfsPutInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t value);
omfErr_t omfsPutUInt32Prop(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::uint32_t value);
omfErr_t omfsPutArgIDProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfArgIDType_t value);
omfErr_t omfsPutAttrKindProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int16_t value);
omfErr_t omfsPutTimeStampProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, TimeStamp value);
// Record order in; the file stores the last two numbers exchanged.
omfErr_t omfsPutProductVersionProp(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ProductVersion value);
// Raw typed write of `size` bytes at `offset` (0 replaces the value); with `swap` the bytes of a
// number of `size` bytes are turned from the machine's order into the file's.
omfErr_t omfsPropertyWriteData(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, omfPosition_t offset,
                               bool swap, omfType_t type, std::int32_t size, const void* buf);
// Appends a reference to an object-reference array, making the array when it is absent.
omfErr_t omfsAddObjRefArrayElem(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, ToolkitObject value);

// ---------------------------------------------------------------------------------------------
// Mobs and tracks. Every mob made gets a fresh mob ID whose first number is the session's
// product ID.

omfErr_t omfiCompMobCreate(ToolkitFile* file, const char* name, ToolkitObject* mob);
omfErr_t omfmMasterMobNew(ToolkitFile* file, const char* name, ToolkitObject* mob);
// A file mob with a descriptor of the codec's class ("AIFC" or "WAVE") at the sample rate.
omfErr_t omfmFileMobCreate(ToolkitFile* file, const char* name, Rational sampleRate, const char* codec,
                           ToolkitObject* mob);
// A master-mob track `masterTrackID` whose clip refers to track `fileTrackID` of `fileMob`, with
// that track's length and edit rate.
omfErr_t omfmMobAddMasterTrack(ToolkitFile* file, ToolkitObject master, ToolkitObject datakind,
                               std::uint32_t masterTrackID, std::uint32_t fileTrackID, const char* name,
                               ToolkitObject fileMob);
// A track of a file mob whose clip refers to no further source (the file is the original).
omfErr_t omfmMobAddEmptyRef(ToolkitFile* file, ToolkitObject fileMob, std::uint32_t trackID, omfLength_t length,
                            ToolkitObject datakind, Rational editRate);
// A Macintosh locator on the file mob's descriptor; the descriptor then says its media is not
// in an OMF file.
omfErr_t omfmMobAttachMacLocator(ToolkitFile* file, ToolkitObject fileMob, const char* volume, const char* fileName);
// Describes the file mob's media by the header of the raw AIFF, AIFC or WAVE file at `path`
// (`pathSize` bytes at most): sample rate, length, summary; the media is then outside the file.
// 18 when the file cannot be opened, 108 when it holds no such header, 84 when the file mob's
// codec is not the file's format.
omfErr_t omfmFileMobLinkRawFile(ToolkitFile* file, ToolkitObject fileMob, const char* path, std::int32_t pathSize);
// The same in two steps: the raw file's header is read (and the file let go, so that it may be
// deleted at once), then a file mob's descriptor is filled from it. The fill uses the raw
// handle up, whatever its outcome; the handle answers no other call.
omfErr_t omfsRawMediaFileOpen(const char* path, std::int32_t pathSize, ToolkitSession* session, ToolkitFile** raw);
omfErr_t omfmCodecFillDescriptor(ToolkitFile* file, ToolkitObject fileMob, ToolkitFile* raw);
omfErr_t omfiTrackPutPhysicalNumber(ToolkitFile* file, ToolkitObject track, std::uint32_t number);

// ---------------------------------------------------------------------------------------------
// Simple-track handles

// A sound track (an empty sequence) with this ID, name and edit rate on a composition mob.
omfErr_t omfiTrackHandleOpenAudio(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, const char* name,
                                  Rational editRate, ToolkitSimpleTrack** track);
// The "Time Code Track": a timecode component of `length` edit units, on the next free track ID.
omfErr_t omfiTrackHandleOpenTimecode(ToolkitFile* file, ToolkitObject mob, Rational editRate, omfLength_t length,
                                     TimecodeValue timecode, ToolkitSimpleTrack** track);
omfErr_t omfiTrackHandleClose(ToolkitSimpleTrack* track);
bool omfiTrackHandleIsValid(const ToolkitSimpleTrack* track);
bool omfiTrackHandleHasSequence(const ToolkitSimpleTrack* track);
omfErr_t omfiTrackHandleAddFiller(ToolkitSimpleTrack* track, omfLength_t length);
// A dissolve transition of `length`, cut at half its length.
omfErr_t omfiTrackHandleAddDissolve(ToolkitSimpleTrack* track, omfLength_t length);

// ---------------------------------------------------------------------------------------------
// Components

omfErr_t omfiComponentPutKindAndLength(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject datakind,
                                       omfLength_t length);
// Appends a segment or transition; the sequence's length follows (a transition overlaps its
// neighbours, so it shortens the sequence by its own length).
omfErr_t omfiSequenceAddComponent(ToolkitFile* file, ToolkitObject sequence, ToolkitObject cpnt);
omfErr_t omfiSourceClipNew(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, SourceRef ref,
                           ToolkitObject* clip);
omfErr_t omfiSourceClipSetFade(ToolkitFile* file, ToolkitObject clip, omfLength_t fadeInLength,
                               std::int32_t fadeInType, omfLength_t fadeOutLength, std::int32_t fadeOutType);
omfErr_t omfiFillerCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject* filler);
omfErr_t omfiTransitionCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, omfPosition_t cutPoint,
                              ToolkitObject effect, ToolkitObject* transition);
omfErr_t omfiEffectDefCreate(ToolkitFile* file, const char* effectID, const char* name, const char* description,
                             omfArgIDType_t bypass, ToolkitObject* definition);
omfErr_t omfiEffectCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject definition,
                          ToolkitObject* effect);
// Several slots may carry the same argument ID.
omfErr_t omfiEffectAddArgSlot(ToolkitFile* file, ToolkitObject effect, omfArgIDType_t argID, ToolkitObject value);
omfErr_t omfiConstValueCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, std::int32_t size,
                              const void* value, ToolkitObject* constValue);
// A varying value with linear interpolation and no points yet.
omfErr_t omfiVaryValueCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length, ToolkitObject* value);
// Points are kept in the order given; two may share a time.
omfErr_t omfiVaryValueAddControlPoint(ToolkitFile* file, ToolkitObject value, Rational time, std::int32_t editHint,
                                      ToolkitObject datakind, std::int32_t size, const void* bytes);
omfErr_t omfiNestAddSlot(ToolkitFile* file, ToolkitObject nest, ToolkitObject segment);
omfErr_t omfiScopeRefCreate(ToolkitFile* file, ToolkitObject datakind, omfLength_t length,
                            std::uint32_t relativeScope, std::uint32_t relativeSlot, ToolkitObject* scopeRef);
