// Following a master-mob track down to the mob that holds its media. The source clip reader uses
// it where a clip's own reference leads into a mob whose tracks must be resolved further.
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "common/Log.h"

namespace {

// Restores the file's read validation on every way out.
class CheckFlagOff {
 public:
  // The former state is remembered so that the destructor turns validation back on only if it was
  // on; a file that came in with it off leaves with it off.
  explicit CheckFlagOff(ToolkitFile* file) : m_file(file), m_was(omfsFileGetCheckFlag(file)) {
    omfsFileSetCheckFlag(file, false);
  }
  ~CheckFlagOff() {
    if (m_was) omfsFileSetCheckFlag(m_file, true);
  }
  // A copy would restore the flag when it died, while the first object's scope still needs it off.
  CheckFlagOff(const CheckFlagOff&) = delete;
  CheckFlagOff& operator=(const CheckFlagOff&) = delete;

 private:
  ToolkitFile* m_file;
  bool m_was;
};

// The revision starts as 2.x, so a query that leaves it untouched counts as 2.x; every other value
// is handled as 1.x.
bool Is1x(ToolkitFile* file) {
  std::int32_t revision = kOmfRev2x;
  omfsFileGetRevision(file, &revision);
  return revision != kOmfRev2x;
}

// The first sound source clip of a sequence, followed; false when there is none.
bool FollowFirstSoundClip(ToolkitFile* file, ToolkitObject sequence, ToolkitObject* mob) {
  ToolkitObject clip = FirstSoundClip(file, sequence);
  if (!clip) return false;
  Check(omfiSourceClipFollowRef(file, clip, mob));
  return true;
}

bool ResolveSegment(ToolkitFile* file, ToolkitObject segment, ToolkitObject* mob, int depth);

// A source-clip slot settles the answer at once. Sequence and effect slots only record a mob and
// let the walk go on, so a later slot overwrites what an earlier one found. With a sequence in
// slot 1 and a source clip in slot 2, the clip's mob is returned.
bool ResolveNest(ToolkitFile* file, ToolkitObject nest, ToolkitObject* mob) {
  if (Is1x(file)) RaiseOmfError(OM_ERR_NOT_IN_15);
  omfLength_t length = 0;
  Check(omfiComponentReadLength(file, nest, &length));
  char text[32] = {};
  Check(omfsFormatInteger(length, 10, sizeof text, text));
  LogPrintf(1, 0, "SCOPE  - length %s\n", text);
  ScopedIterator iter(file);
  bool found = false;
  for (;;) {
    ToolkitObject slot = nullptr;
    omfErr_t code = omfiNestWalkSlots(iter.get(), nest, &slot);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    if (IsOfClass(file, slot, "SCLP")) {
      Check(omfiSourceClipFollowRef(file, slot, mob));
      omfErr_t err = OM_ERR_NONE;
      // A master mob is not an acceptable end here: one more step is taken through its first
      // track, and finding nothing there raises instead of returning false.
      if (omfiMobIsMaster(file, *mob, &err)) {
        ToolkitObject first = nullptr;
        if (!GetFirstTrackSourceClip(file, *mob, &first) || !first) RaiseOmfError(OM_ERR_NULLOBJECT);
        *mob = first;
      }
      return true;
    }
    if (IsOfClass(file, slot, "SEQU")) {
      if (FollowFirstSoundClip(file, slot, mob)) found = true;
    } else if (IsOfClass(file, slot, "EFFE")) {
      ScopedIterator slots(file);
      ToolkitObject argument = nullptr;
      // Any code but success ends this walk quietly, while a failure to describe a slot raises.
      while (omfiEffectWalkSlots(slots.get(), slot, &argument) == OM_ERR_NONE) {
        omfArgIDType_t id = 0;
        ToolkitObject value = nullptr;
        Check(omfiEffectSlotDescribe(file, argument, &id, &value));
        // Only arguments with ID -1 are considered. A source clip among them ends the effect's
        // walk, but a sequence does not, so a later argument may still replace its mob.
        if (id != -1) continue;
        if (IsOfClass(file, value, "SCLP")) {
          Check(omfiSourceClipFollowRef(file, value, mob));
          found = true;
          break;
        }
        if (IsOfClass(file, value, "SEQU") && FollowFirstSoundClip(file, value, mob)) found = true;
      }
    }
  }
  return found;
}

// The class of the segment picks the route, and a class not handled here gives false. Only PVOL
// wrappers recurse, and only they raise the depth: it starts at 0 and is accepted up to 16, so 17
// wrappers are followed and an eighteenth yields false.
bool ResolveSegment(ToolkitFile* file, ToolkitObject segment, ToolkitObject* mob, int depth) {
  if (IsOfClass(file, segment, "SCLP")) {
    Check(omfiSourceClipFollowRef(file, segment, mob));
    return true;
  }
  if (IsOfClass(file, segment, "NEST")) return ResolveNest(file, segment, mob);
  if (IsOfClass(file, segment, "PVOL")) {
    LogPrintf(1, 0, "%s", "PVOL");
    // A wrapper inside a wrapper is followed only so far: crafted files could nest them forever.
    if (depth > 16 || omfsCountObjRefArrayElems(file, segment, OMFI_TRKG_Tracks) < 1) return false;
    ToolkitObject inner = nullptr;
    Check(omfsGetObjRefArrayElem(file, segment, OMFI_TRKG_Tracks, 1, &inner));
    ToolkitObject innerSegment = nullptr;
    // The two revisions keep a track's segment under different properties, so asking for the wrong
    // one would not reach it.
    Check(omfsGetObjRefProp(file, inner, Is1x(file) ? OMFI_TRAK_TrackComponent : OMFI_MSLT_Segment, &innerSegment));
    return ResolveSegment(file, innerSegment, mob, depth + 1);
  }
  if (IsOfClass(file, segment, "SEQU")) {
    ScopedIterator iter(file);
    ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
    bool found = false;
    for (;;) {
      omfPosition_t position = 0;
      ToolkitObject cpnt = nullptr;
      omfErr_t code = omfiSequenceWalkComponents(iter.get(), segment, &criteria, &position, &cpnt);
      if (code == OM_ERR_NO_MORE_OBJECTS) break;
      Check(code);
      if (IsOfClass(file, cpnt, "SCLP")) {
        // A piece whose mob the file does not hold has no media; the next piece may have.
        ToolkitObject followed = nullptr;
        if (omfiSourceClipFollowRef(file, cpnt, &followed) != OM_ERR_NONE) continue;
        *mob = followed;
        return true;
      }
      // A nested scope's mob is only provisional: the loop goes on, and a source clip that can be
      // followed later in the sequence takes its place.
      if (IsOfClass(file, cpnt, "NEST") && ResolveNest(file, cpnt, mob)) found = true;
    }
    return found;
  }
  return false;
}

}  // namespace

// Returns the clip itself without following its reference, so unlike the sequence branch of
// ResolveSegment it does not skip a clip whose mob is absent.
ToolkitObject FirstSoundClip(ToolkitFile* file, ToolkitObject sequence, WalkFailure onFailure) {
  ScopedIterator iter(file);
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  for (;;) {
    omfPosition_t position = 0;
    ToolkitObject cpnt = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, &criteria, &position, &cpnt);
    if (code == OM_ERR_NO_MORE_OBJECTS) return nullptr;
    if (code != OM_ERR_NONE && onFailure == WalkFailure::EndSearch) return nullptr;
    Check(code);
    if (IsOfClass(file, cpnt, "SCLP")) return cpnt;
  }
}

ToolkitObject PieceSourceClip(ToolkitFile* file, ToolkitObject piece) {
  if (IsOfClass(file, piece, "SCLP")) return piece;
  // A nested scope in a 1.x file gives null here, where ResolveNest raises.
  if (!IsOfClass(file, piece, "NEST") || Is1x(file)) return nullptr;
  ScopedIterator iter(file);
  ToolkitObject slot = nullptr;
  while (omfiNestWalkSlots(iter.get(), piece, &slot) == OM_ERR_NONE)
    if (IsOfClass(file, slot, "SCLP")) return slot;
  return nullptr;
}

bool ResolveSourceClip(ToolkitFile* file, ToolkitObject track, ToolkitObject* mob) {
  *mob = nullptr;
  // Declared before the first read so that validation stays off for the whole descent, and comes
  // back also when a Check throws.
  CheckFlagOff off(file);
  ToolkitObject segment = nullptr;
  Check(omfsGetObjRefProp(file, track, Is1x(file) ? OMFI_TRAK_TrackComponent : OMFI_MSLT_Segment, &segment));
  return ResolveSegment(file, segment, mob, 0);
}
