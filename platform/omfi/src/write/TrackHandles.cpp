// Simple-track handles: a composition's sound tracks and its timecode track, written one
// component after another.
#include <algorithm>
#include <new>

#include "WriteState.h"

namespace {

// The dissolve definition is looked up and created under this same ID, so a file's later dissolves
// find the definition the first one made.
constexpr const char* kDissolveID = "omfi:effect:SimpleMonoAudioDissolve";

// The write check comes first, so the question about the mob's type is put only to an object that
// may be written.
omfErr_t CheckComposition(ToolkitFile* file, ToolkitObject mob) {
  if (omfErr_t e = CheckWrite(file, mob); e != OM_ERR_NONE) return e;
  return omfiMobIsComposition(file, mob, nullptr) ? OM_ERR_NONE : OM_ERR_INVALID_MOBTYPE;
}

// The lookup reports through both its return value and `status`. This folds them into one code,
// and a lookup that succeeds without finding a kind becomes OM_ERR_BADDATAKIND.
omfErr_t Kind(ToolkitFile* file, const char* name, ToolkitObject* kind) {
  omfErr_t status = OM_ERR_NONE;
  omfErr_t e = omfiDatakindFindByName(file, name, kind, &status);
  if (e == OM_ERR_NONE) e = status;
  if (e == OM_ERR_NONE && !*kind) e = OM_ERR_BADDATAKIND;
  return e;
}

// Callers must have passed CheckComposition, since Writer's result is used here without a null
// test. The handle goes on the file's list so that ~WriteState can clear its `file` pointer if the
// file goes first. `sequence` is null for a timecode track.
omfErr_t NewHandle(ToolkitFile* file, ToolkitObject mob, ToolkitObject track, ToolkitObject sequence,
                   ToolkitObject kind, ToolkitSimpleTrack** out) {
  auto* h = new (std::nothrow) ToolkitSimpleTrack{kSimpleTrackMagic, file, mob, track, sequence, kind};
  if (!h) return OM_ERR_NOMEMORY;
  Writer(file)->handles.push_back(h);
  *out = h;
  return OM_ERR_NONE;
}

// The gate for the calls that add components. A timecode handle passes the first test and stops at
// the second with OM_ERR_TRACK_HAS_NO_SEQUENCE.
omfErr_t Usable(ToolkitSimpleTrack* track) {
  if (!omfiTrackHandleIsValid(track)) return OM_ERR_BAD_SIMPLE_TRACK;
  if (!omfiTrackHandleHasSequence(track)) return OM_ERR_TRACK_HAS_NO_SEQUENCE;
  return Writer(track->file) ? OM_ERR_NONE : OM_ERR_BAD_FHDL;
}

}  // namespace

// Works from the inside out: the empty sequence gets its kind, length and component list before
// AddTrack hangs it on the mob. Each step runs only while `e` is still OM_ERR_NONE.
omfErr_t omfiTrackHandleOpenAudio(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, const char* name,
                                  Rational editRate, ToolkitSimpleTrack** track) {
  if (!track) return OM_ERR_NULL_PARAM;
  if (omfErr_t e = CheckComposition(file, mob); e != OM_ERR_NONE) return e;
  ToolkitObject sound = nullptr, sequence = nullptr, slot = nullptr;
  omfErr_t e = Kind(file, "omfi:data:Sound", &sound);
  if (e == OM_ERR_NONE) e = omfsObjectCreate(file, "SEQU", &sequence);
  if (e == OM_ERR_NONE) e = PutKindAndLength(file, sequence, sound, 0);
  if (e == OM_ERR_NONE) {
    // An array with a count of zero. Both bytes are 0, so the file's byte order makes no
    // difference.
    const std::uint8_t none[2] = {0, 0};
    e = PutValue(file, sequence, OMFI_SEQU_Components, omfi_ObjRefArray, none, 2);
  }
  if (e == OM_ERR_NONE) e = AddTrack(file, mob, trackID, name, editRate, sequence, &slot);
  if (e != OM_ERR_NONE) {
    // `sequence` is still null when the kind lookup or the creation itself failed.
    if (sequence) omfsObjectErase(file, sequence);
    return e;
  }
  return NewHandle(file, mob, slot, sequence, sound, track);
}

// The timecode component is itself the track's segment, with no sequence around it. The handle
// therefore stores a null sequence, and fillers and dissolves are refused on it.
omfErr_t omfiTrackHandleOpenTimecode(ToolkitFile* file, ToolkitObject mob, Rational editRate, omfLength_t length,
                                     TimecodeValue timecode, ToolkitSimpleTrack** track) {
  if (!track) return OM_ERR_NULL_PARAM;
  if (omfErr_t e = CheckComposition(file, mob); e != OM_ERR_NONE) return e;
  // Checked before any object is made, so a bad timecode leaves nothing to erase.
  if (timecode.fps == 0 || timecode.drop > 1) return OM_ERR_INVALID_TIMECODE;
  // The first track ID no other track of the mob has.
  std::uint32_t id = 1;
  // With IDs 1, 2 and 4 in use the loop stops at 3.
  for (ToolkitObject existing = nullptr; omfiMobFindTrackByID(file, mob, id, &existing) == OM_ERR_NONE;) ++id;
  ToolkitObject kind = nullptr, tc = nullptr, slot = nullptr;
  omfErr_t e = Kind(file, "omfi:data:Timecode", &kind);
  if (e == OM_ERR_NONE) e = omfsObjectCreate(file, "TCCP", &tc);
  if (e == OM_ERR_NONE) e = PutKindAndLength(file, tc, kind, length);
  if (e == OM_ERR_NONE) e = omfsPutPositionProp(file, tc, OMFI_TCCP_Start, timecode.startFrame);
  if (e == OM_ERR_NONE) e = omfsPutUInt16Prop(file, tc, OMFI_TCCP_FPS, timecode.fps);
  if (e == OM_ERR_NONE) e = omfsPutBooleanProp(file, tc, OMFI_TCCP_Drop, timecode.drop != 0);
  if (e == OM_ERR_NONE) e = AddTrack(file, mob, id, "Time Code Track", editRate, tc, &slot);
  if (e != OM_ERR_NONE) {
    if (tc) omfsObjectErase(file, tc);
    return e;
  }
  return NewHandle(file, mob, slot, nullptr, kind, track);
}

bool omfiTrackHandleIsValid(const ToolkitSimpleTrack* track) {
  return track && track->magic == kSimpleTrackMagic && omfsFileIsValid(track->file);
}

bool omfiTrackHandleHasSequence(const ToolkitSimpleTrack* track) {
  return omfiTrackHandleIsValid(track) && track->sequence;
}

// Tests only the magic, not the file, so a handle that outlived its file can still be closed. Past
// that test the handle is freed whatever the result, even with OM_ERR_TRAILING_TRANSITION.
omfErr_t omfiTrackHandleClose(ToolkitSimpleTrack* track) {
  if (!track || track->magic != kSimpleTrackMagic) return OM_ERR_BAD_SIMPLE_TRACK;
  omfErr_t result = OM_ERR_NONE;
  // A sequence may not end in a transition: nothing would come out of its overlap.
  if (WriteState* w = track->sequence ? Writer(track->file) : nullptr) {
    // `find` rather than `[]`, which would insert an entry for a sequence that has none.
    auto it = w->sequences.find(track->sequence->index);
    if (it != w->sequences.end() && it->second.lastIsTransition) result = OM_ERR_TRAILING_TRANSITION;
  }
  // The handle must leave the list before it is deleted, or ~WriteState would write into freed
  // memory.
  if (WriteState* w = Writer(track->file))
    w->handles.erase(std::remove(w->handles.begin(), w->handles.end(), track), w->handles.end());
  track->magic = 0;
  delete track;
  return result;
}

omfErr_t omfiTrackHandleAddFiller(ToolkitSimpleTrack* track, omfLength_t length) {
  if (omfErr_t e = Usable(track); e != OM_ERR_NONE) return e;
  ToolkitObject filler = nullptr;
  omfErr_t e = omfiFillerCreate(track->file, track->datakind, length, &filler);
  if (e == OM_ERR_NONE) e = omfiSequenceAddComponent(track->file, track->sequence, filler);
  if (e != OM_ERR_NONE && filler) omfsObjectErase(track->file, filler);
  return e;
}

// The cut point is the middle of the overlap: a length of 30 puts it at 15.
omfErr_t omfiTrackHandleAddDissolve(ToolkitSimpleTrack* track, omfLength_t length) {
  if (omfErr_t e = Usable(track); e != OM_ERR_NONE) return e;
  ToolkitFile* file = track->file;
  ToolkitObject def = nullptr, effect = nullptr, tran = nullptr;
  omfErr_t e = omfiEffectDefFindByID(file, kDissolveID, &def, nullptr);
  if (e == OM_ERR_NONE && !def)
    e = omfiEffectDefCreate(file, kDissolveID, "Simple Mono Audio Dissolve",
                            "Combines two mono audio streams using a simple linear equation", -1, &def);
  if (e == OM_ERR_NONE) e = omfiEffectCreate(file, track->datakind, length, def, &effect);
  if (e == OM_ERR_NONE) e = omfiTransitionCreate(file, track->datakind, length, length / 2, effect, &tran);
  if (e == OM_ERR_NONE) e = omfiSequenceAddComponent(file, track->sequence, tran);
  if (e != OM_ERR_NONE) {
    // The transition goes first because it refers to the effect, and an object something refers to
    // cannot be erased.
    if (tran) omfsObjectErase(file, tran);
    if (effect) omfsObjectErase(file, effect);
  }
  return e;
}
