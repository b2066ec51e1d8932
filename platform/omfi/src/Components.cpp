// Components: data kind and length in both revisions, sequences and their walk, source clips,
// transitions, selectors, nested scopes, scope references, values and timecode.
#include <algorithm>
#include <cstring>

#include "FileState.h"

// Reads the parts of a composition from 1.x and 2.x files, with a branch on file->v1() wherever
// the two store the same fact differently. Kind and length come from omfiComponentDescribe, which
// the functions for clips, transitions, selectors, scope references and values build on. The
// describe functions read into locals first and fill the caller's pointers, which may be null,
// after the reads they insist on have succeeded. The walks keep their place in the iterator: the
// first call ties it to one kind of walk and one owner, and later calls must pass that same owner.
bool Track1xId(ToolkitFile* file, ToolkitObject mob, std::int32_t kind, std::int32_t label, std::uint32_t* id);

namespace {

// Deep enough for any real composition, shallow enough that a file whose components contain
// themselves ends with an error instead of a stack overflow.
constexpr int kMaxDepth = 64;

// The order matters: the object is looked at after the file handle has passed, and IsFileObject is
// asked after null has been ruled out, so each failure gets its own code.
omfErr_t Check(ToolkitFile* file, ToolkitObject obj) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!obj) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, obj)) return OM_ERR_BAD_OBJHDL;
  return OM_ERR_NONE;
}

bool Is(ToolkitFile* file, ToolkitObject obj, const char* cls) { return IsKindOf(file, ClassOf(file, obj), MakeTag(cls)); }

// The two revisions keep the parts of a sequence under different properties. Counting and walking
// both choose through here, so they agree on which list they read.
omfProperty_t SequenceList(ToolkitFile* file) { return file->v1() ? OMFI_SEQU_Sequence : OMFI_SEQU_Components; }

// Declared ahead because Length and SequenceLength1x call each other: a sequence may hold further
// sequences.
omfErr_t Length(ToolkitFile* file, ToolkitObject cpnt, omfLength_t* length, int depth);

// A 1.x sequence stores no length: its parts add up, less the overlaps of its transitions.
omfErr_t SequenceLength1x(ToolkitFile* file, ToolkitObject seq, omfLength_t* length, int depth) {
  // Marks a sequence whose sum is still being worked out. It shares the map with finished lengths,
  // so it has to be a value that no real sum takes.
  constexpr omfLength_t kWorking = INT64_MIN;
  // One emplace both looks up and claims the entry. When fresh is false the entry is either a
  // finished length, returned at once, or the mark of a sum still under way further up the call
  // chain.
  auto [slot, fresh] = file->sequenceLength1x.emplace(seq->index, kWorking);
  if (!fresh) {
    // Meeting the mark means the sequence contains itself. If A holds B and B holds A, the second
    // visit to A stops here, and the calls that are unwinding remove their own marks.
    if (slot->second == kWorking) return OM_ERR_CYCLIC_REFERENCE;
    *length = slot->second;
    return OM_ERR_NONE;
  }
  // With no elements the loop does not run, and an empty sequence gets length 0.
  const std::int32_t n = omfsCountObjRefArrayElems(file, seq, OMFI_SEQU_Sequence);
  omfLength_t total = 0;
  // Array elements are numbered from 1, so the last index is n itself.
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject c = nullptr;
    omfLength_t len = 0;
    omfErr_t e = omfsGetObjRefArrayElem(file, seq, OMFI_SEQU_Sequence, i, &c);
    if (e == OM_ERR_NONE) e = Length(file, c, &len, depth + 1);
    if (e != OM_ERR_NONE) {
      // The mark must go before leaving on an error. Left behind, it would make the next request
      // for this sequence report a cycle instead of the real failure.
      file->sequenceLength1x.erase(seq->index);
      return e;
    }
    // A transition overlaps both neighbours, so its length is taken off once. Clips of 100 and 80
    // with a transition of 20 between them give 100 - 20 + 80 = 160.
    total += Is(file, c, "TRAN") ? -len : len;
  }
  // Stored by key and not through slot, because the nested Length calls may have added entries
  // since, and in a hash map that can invalidate the iterator.
  file->sequenceLength1x[seq->index] = total;
  *length = total;
  return OM_ERR_NONE;
}

// Gets a length by the rule of the revision and the class. Recursion happens for 1.x sequences
// alone, through SequenceLength1x, which passes depth + 1 for each element.
omfErr_t Length(ToolkitFile* file, ToolkitObject cpnt, omfLength_t* length, int depth) {
  // omfiComponentDescribe starts at depth 0, so depth 64 is still accepted and 65 is refused. The
  // mark in SequenceLength1x finds cycles; this bounds the stack for nesting that is merely deep.
  if (depth > kMaxDepth) return OM_ERR_NESTING_TOO_DEEP;
  // A 2.x component stores its own length whatever its class, so one property read is enough and
  // nothing is walked.
  if (!file->v1()) return omfsGetLengthProp(file, cpnt, OMFI_CPNT_Length, length);
  if (Is(file, cpnt, "SEQU")) return SequenceLength1x(file, cpnt, length, depth);
  // A track group states its length itself, so its tracks are not visited. This test has to
  // precede the clip property below, which serves the remaining classes.
  if (Is(file, cpnt, "TRKG")) return omfsGetLengthProp(file, cpnt, OMFI_TRKG_GroupLength, length);
  return omfsGetLengthProp(file, cpnt, OMFI_CLIP_Length, length);
}

}  // namespace

// Reads just what is asked for. A caller that passes null for length still gets the data kind of a
// component whose length cannot be worked out, and the other way round.
omfErr_t omfiComponentDescribe(ToolkitFile* file, ToolkitObject cpnt, ToolkitObject* datakind, omfLength_t* length) {
  if (omfErr_t e = Check(file, cpnt); e != OM_ERR_NONE) return e;
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  if (datakind) {
    if (file->v1()) {
      std::int32_t trackKind = 0;
      if (omfErr_t e = omfsGetEnum16Prop(file, cpnt, OMFI_CPNT_TrackKind, &trackKind); e != OM_ERR_NONE) return e;
      // 1.x stores a number where 2.x refers to an object, so the made-up kind stands in. A number
      // outside 1 to 4, such as 7, gives the NoDatakind handle and not an error.
      kind = DatakindForTrackKind(file, trackKind);
    } else if (omfErr_t e = omfsGetObjRefProp(file, cpnt, OMFI_CPNT_DataKind, &kind); e != OM_ERR_NONE) {
      return e;
    }
  }
  if (length) {
    if (omfErr_t e = Length(file, cpnt, &len, 0); e != OM_ERR_NONE) return e;
  }
  // Both results are stored after both reads, so a length that fails leaves the caller's data kind
  // untouched too.
  if (datakind) *datakind = kind;
  if (length) *length = len;
  return OM_ERR_NONE;
}

// With a null length the call does no more than check the handles, and then succeeds.
omfErr_t omfiComponentReadLength(ToolkitFile* file, ToolkitObject cpnt, omfLength_t* length) {
  return omfiComponentDescribe(file, cpnt, nullptr, length);
}

omfErr_t omfiSegmentReadLength(ToolkitFile* file, ToolkitObject segment, omfLength_t* length) {
  return omfiComponentDescribe(file, segment, nullptr, length);
}

// --- sequences -----------------------------------------------------------------------------------

omfErr_t omfiSequenceCountComponents(ToolkitFile* file, ToolkitObject sequence, std::int32_t* count) {
  if (omfErr_t e = Check(file, sequence); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  if (!Is(file, sequence, "SEQU")) return OM_ERR_NOT_SEQUENCE;
  *count = omfsCountObjRefArrayElems(file, sequence, SequenceList(file));
  return OM_ERR_NONE;
}

// Returns one component per call, with the position at which it starts in the sequence. The
// iterator carries the running position and the overlap of a transition just passed, so the
// components must be visited in order, without skipping the arithmetic for any of them.
omfErr_t omfiSequenceWalkComponents(ToolkitIterator* iter, ToolkitObject sequence,
                                    const ToolkitSearchCriteria* criteria, omfPosition_t* position,
                                    ToolkitObject* cpnt) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (omfErr_t e = Check(file, sequence); e != OM_ERR_NONE) return e;
  if (!cpnt) return OM_ERR_NULL_PARAM;
  // The class is tested while the iterator is still unbound, before anything is stored in it. An
  // iterator refused here can still be used for another walk.
  if (iter->kind == IterKind::kNone) {
    if (!Is(file, sequence, "SEQU")) return OM_ERR_NOT_SEQUENCE;
    iter->kind = IterKind::kSequence;
    iter->owner = sequence;
    // The count is taken once, at the first call; elements appended to the sequence during the
    // walk are not visited.
    iter->count = omfsCountObjRefArrayElems(file, sequence, SequenceList(file));
  }
  // Refuses an iterator begun by another kind of walk or on another sequence, whose index and
  // position would mean nothing here.
  if (iter->kind != IterKind::kSequence || iter->owner != sequence) return OM_ERR_ITER_WRONG_TYPE;
  while (iter->next < iter->count) {
    ToolkitObject c = nullptr;
    omfLength_t len = 0;
    // The index moves on before the read, so a call made after a failure goes on with the
    // following element and does not meet the same one again.
    if (omfErr_t e = omfsGetObjRefArrayElem(file, sequence, SequenceList(file), ++iter->next, &c); e != OM_ERR_NONE)
      return e;
    if (omfErr_t e = omfiComponentReadLength(file, c, &len); e != OM_ERR_NONE) return e;
    // A transition is reported where its overlap starts; the segment after it at the end of the
    // transition, and the walk then goes on from the transition's start plus that segment.
    omfPosition_t at;
    // With a clip of 100, a transition of 20 and a clip of 80, the first is reported at 0 and
    // position becomes 100. The transition is reported at 80, and position goes back to 80. The
    // second clip is reported at 80 + 20 = 100, and position becomes 80 + 80 = 160, the same total
    // that SequenceLength1x gives.
    if (Is(file, c, "TRAN")) {
      at = iter->position - len;
      iter->pendingOverlap = len;
      iter->position = at;
    } else if (iter->pendingOverlap > 0) {
      at = iter->position + iter->pendingOverlap;
      // The overlap counts for one segment. Cleared here, it does not shift the ones that follow.
      iter->pendingOverlap = 0;
      iter->position += len;
    } else {
      at = iter->position;
      iter->position += len;
    }
    // The filter comes after the position arithmetic, so components that are passed over still
    // move the later ones along. Criteria with another search tag filter nothing.
    if (criteria && criteria->searchTag == kSearchByDatakind) {
      ToolkitObject kind = nullptr;
      // A component whose kind cannot be read counts as no match; the walk goes on instead of
      // failing.
      if (omfiComponentDescribe(file, c, &kind, nullptr) != OM_ERR_NONE) continue;
      const char* name = DatakindNameOf(file, kind);
      // Kinds are compared by name, not by handle, so the same criteria serve stored 2.x
      // definitions and the made-up kinds of 1.x.
      if (!name || std::strcmp(name, criteria->datakindName) != 0) continue;
    }
    if (position) *position = at;
    *cpnt = c;
    return OM_ERR_NONE;
  }
  // Also reached when the filter turned down all that was left. The iterator stays bound, so
  // further calls end here again.
  return OM_ERR_NO_MORE_OBJECTS;
}

// --- source clips --------------------------------------------------------------------------------

omfErr_t omfiSourceClipReadRef(ToolkitFile* file, ToolkitObject clip, SourceRef* ref) {
  if (omfErr_t e = Check(file, clip); e != OM_ERR_NONE) return e;
  if (!ref) return OM_ERR_NULL_PARAM;
  if (!Is(file, clip, "SCLP")) return OM_ERR_NOT_SOURCE_CLIP;
  SourceRef r{{0, 0, 0}, 0, 0};
  omfErr_t e = omfsGetUIDProp(file, clip, OMFI_SCLP_SourceID, &r.sourceID);
  // A clip without a source ID is accepted, while any other failure to read it ends the call.
  if (e != OM_ERR_NONE && e != OM_ERR_PROP_NOT_PRESENT) return e;
  if (file->v1()) {
    std::int16_t label = 0;
    std::int32_t kind = 0, start = 0;
    if ((e = omfsGetInt16Prop(file, clip, OMFI_SCLP_SourceTrack, &label)) != OM_ERR_NONE) return e;
    if ((e = omfsGetInt32Prop(file, clip, OMFI_SCLP_SourcePosition, &start)) != OM_ERR_NONE) return e;
    // The result is deliberately not tested: the track kind serves the Track1xId lookup alone, and
    // a clip without one can still be described.
    omfsGetEnum16Prop(file, clip, OMFI_CPNT_TrackKind, &kind);
    r.startTime = start;
    // The label serves as the track ID unless Track1xId below replaces it, for instance when the
    // source mob is not found in the file.
    r.sourceTrackID = static_cast<std::uint32_t>(label);
    ToolkitObject mob = nullptr;
    // The | operators bind tighter than &&, so the three ID words are joined first, and an
    // all-zero ID skips the mob lookup.
    if (r.sourceID.prefix | r.sourceID.major | r.sourceID.minor &&
        omfsFindSourceMobByID(file, r.sourceID, &mob) == OM_ERR_NONE)
      Track1xId(file, mob, kind, label, &r.sourceTrackID);
  } else {
    if ((e = omfsGetUInt32Prop(file, clip, OMFI_SCLP_SourceTrackID, &r.sourceTrackID)) != OM_ERR_NONE) return e;
    if ((e = omfsGetPositionProp(file, clip, OMFI_SCLP_StartTime, &r.startTime)) != OM_ERR_NONE) return e;
  }
  // A null reference is brought to one form: whatever track and start the clip stores beside an
  // all-zero ID, the caller sees 0 for both, in either revision.
  if ((r.sourceID.prefix | r.sourceID.major | r.sourceID.minor) == 0) {
    r.sourceTrackID = 0;
    r.startTime = 0;
  }
  *ref = r;
  return OM_ERR_NONE;
}

omfErr_t omfiSourceClipDescribe(ToolkitFile* file, ToolkitObject clip, ToolkitObject* datakind, omfLength_t* length,
                                SourceRef* ref) {
  SourceRef r;
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  // Goes first because it holds the class test: an object that is no source clip is refused before
  // its kind and length are read.
  if (omfErr_t e = omfiSourceClipReadRef(file, clip, &r); e != OM_ERR_NONE) return e;
  if (omfErr_t e = omfiComponentDescribe(file, clip, &kind, &len); e != OM_ERR_NONE) return e;
  if (datakind) *datakind = kind;
  if (length) *length = len;
  if (ref) *ref = r;
  return OM_ERR_NONE;
}

omfErr_t omfiSourceClipFollowRef(ToolkitFile* file, ToolkitObject clip, ToolkitObject* mob) {
  SourceRef r;
  if (!mob) return OM_ERR_NULL_PARAM;
  // The whole reference is read though the ID alone is used, so a clip that lacks its track or
  // start property fails here as well.
  if (omfErr_t e = omfiSourceClipReadRef(file, clip, &r); e != OM_ERR_NONE) return e;
  // A null reference (the end of every source chain) names no mob: the ordinary lookup failure,
  // which callers log without warning the user.
  if ((r.sourceID.prefix | r.sourceID.major | r.sourceID.minor) == 0) return OM_ERR_MOB_NOT_FOUND;
  return omfsFindSourceMobByID(file, r.sourceID, mob);
}

omfErr_t omfiSourceClipReadFades(ToolkitFile* file, ToolkitObject clip, omfLength_t* fadeInLength,
                                 std::int32_t* fadeInType, bool* fadeInPresent, omfLength_t* fadeOutLength,
                                 std::int32_t* fadeOutType, bool* fadeOutPresent) {
  if (omfErr_t e = Check(file, clip); e != OM_ERR_NONE) return e;
  omfLength_t inLen = 0, outLen = 0;
  std::int32_t inType = 0, outType = 0;
  // A fade is present when its length can be read. A type stored without a length still reports
  // the fade as absent, and a missing fade is no error.
  const bool hasIn = omfsGetLengthProp(file, clip, OMFI_SCLP_FadeInLength, &inLen) == OM_ERR_NONE;
  const bool hasOut = omfsGetLengthProp(file, clip, OMFI_SCLP_FadeOutLength, &outLen) == OM_ERR_NONE;
  // The types are optional; failing to read one does not change the result of the call.
  omfsGetEnum16Prop(file, clip, OMFI_SCLP_FadeInType, &inType);
  omfsGetEnum16Prop(file, clip, OMFI_SCLP_FadeOutType, &outType);
  if (fadeInLength) *fadeInLength = inLen;
  if (fadeInType) *fadeInType = inType;
  if (fadeInPresent) *fadeInPresent = hasIn;
  if (fadeOutLength) *fadeOutLength = outLen;
  if (fadeOutType) *fadeOutType = outType;
  if (fadeOutPresent) *fadeOutPresent = hasOut;
  return OM_ERR_NONE;
}

// --- transitions ---------------------------------------------------------------------------------

omfErr_t omfiTransitionDescribe(ToolkitFile* file, ToolkitObject tran, ToolkitObject* datakind, omfLength_t* length,
                                omfPosition_t* cutPoint, ToolkitObject* effect) {
  if (omfErr_t e = Check(file, tran); e != OM_ERR_NONE) return e;
  if (!Is(file, tran, "TRAN")) return OM_ERR_NOT_TRANSITION;
  ToolkitObject kind = nullptr, eff = nullptr;
  omfLength_t len = 0;
  omfPosition_t cut = 0;
  if (omfErr_t e = omfiComponentDescribe(file, tran, &kind, &len); e != OM_ERR_NONE) return e;
  // The cut point is required in both revisions, so a transition without one is not described at
  // all.
  if (omfErr_t e = omfsGetPositionProp(file, tran, OMFI_TRAN_CutPoint, &cut); e != OM_ERR_NONE) return e;
  // 1.x transitions are not asked for an effect object, so the caller gets a null effect there. In
  // 2.x a transition without its effect is an error.
  if (!file->v1()) {
    if (omfErr_t e = omfsGetObjRefProp(file, tran, OMFI_TRAN_Effect, &eff); e != OM_ERR_NONE) return e;
  }
  if (datakind) *datakind = kind;
  if (length) *length = len;
  if (cutPoint) *cutPoint = cut;
  if (effect) *effect = eff;
  return OM_ERR_NONE;
}

// --- selectors -----------------------------------------------------------------------------------

namespace {

// 1.x selectors hold their choices as tracks; the selected one is named by its label.
omfErr_t Selected1x(ToolkitFile* file, ToolkitObject selector, ToolkitObject* selected, std::int32_t* selectedIndex) {
  std::int16_t label = 0;
  if (omfErr_t e = omfsGetInt16Prop(file, selector, OMFI_SLCT_SelectedTrack, &label); e != OM_ERR_NONE) return e;
  const std::int32_t n = omfsCountObjRefArrayElems(file, selector, OMFI_TRKG_Tracks);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject track = nullptr;
    std::int16_t l = 0;
    // A track that cannot be read is passed over, as the wanted one may still follow.
    if (omfsGetObjRefArrayElem(file, selector, OMFI_TRKG_Tracks, i, &track) != OM_ERR_NONE) continue;
    // The first track with the label wins if several carry it. The label is a number stored in the
    // track, not the track's place in the list.
    if (omfsGetInt16Prop(file, track, OMFI_TRAK_LabelNumber, &l) != OM_ERR_NONE || l != label) continue;
    // Stored before the component is read, so omfiSelectorWalkAlternates can leave the selected
    // track out even when reading its component fails.
    if (selectedIndex) *selectedIndex = i;
    return omfsGetObjRefProp(file, track, OMFI_TRAK_TrackComponent, selected);
  }
  return OM_ERR_PROP_NOT_PRESENT;
}

}  // namespace

omfErr_t omfiSelectorDescribe(ToolkitFile* file, ToolkitObject selector, ToolkitObject* datakind, omfLength_t* length,
                              ToolkitObject* selected) {
  if (omfErr_t e = Check(file, selector); e != OM_ERR_NONE) return e;
  if (!Is(file, selector, "SLCT")) return OM_ERR_NOT_SELECTOR;
  ToolkitObject kind = nullptr, sel = nullptr;
  omfLength_t len = 0;
  if (omfErr_t e = omfiComponentDescribe(file, selector, &kind, &len); e != OM_ERR_NONE) return e;
  // The selection is followed only on request, so a selector whose choice cannot be resolved still
  // gives its kind and length to a caller that passes null.
  if (selected) {
    omfErr_t e = file->v1() ? Selected1x(file, selector, &sel, nullptr)
                            : omfsGetObjRefProp(file, selector, OMFI_SLCT_Selected, &sel);
    if (e != OM_ERR_NONE) return e;
  }
  if (datakind) *datakind = kind;
  if (length) *length = len;
  if (selected) *selected = sel;
  return OM_ERR_NONE;
}

omfErr_t omfiSelectorCountAlternates(ToolkitFile* file, ToolkitObject selector, std::int32_t* count) {
  if (omfErr_t e = Check(file, selector); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  if (!Is(file, selector, "SLCT")) return OM_ERR_NOT_SELECTOR;
  if (file->v1()) {
    // The 1.x list includes the selected track, so one is taken off: 4 tracks make 3 alternates.
    // An empty list gives 0 and not -1.
    const std::int32_t n = omfsCountObjRefArrayElems(file, selector, OMFI_TRKG_Tracks);
    *count = n > 0 ? n - 1 : 0;
  } else {
    *count = omfsCountObjRefArrayElems(file, selector, OMFI_SLCT_Alternates);
  }
  return OM_ERR_NONE;
}

omfErr_t omfiSelectorWalkAlternates(ToolkitIterator* iter, ToolkitObject selector, ToolkitObject* alternate) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (omfErr_t e = Check(file, selector); e != OM_ERR_NONE) return e;
  if (!alternate) return OM_ERR_NULL_PARAM;
  const omfProperty_t list = file->v1() ? OMFI_TRKG_Tracks : OMFI_SLCT_Alternates;
  if (iter->kind == IterKind::kNone) {
    iter->kind = IterKind::kAlternates;
    iter->owner = selector;
    iter->count = omfsCountObjRefArrayElems(file, selector, list);
  }
  if (iter->kind != IterKind::kAlternates || iter->owner != selector) return OM_ERR_ITER_WRONG_TYPE;
  // Worked out afresh at each call, since the index is not kept in the iterator. Elements count
  // from 1, so the value 0 leaves nothing out, which is what 2.x needs, where the alternates have
  // a list of their own.
  std::int32_t selectedIndex = 0;
  if (file->v1()) {
    ToolkitObject ignored = nullptr;
    Selected1x(file, selector, &ignored, &selectedIndex);
  }
  while (iter->next < iter->count) {
    const std::int32_t i = ++iter->next;
    if (i == selectedIndex) continue;
    ToolkitObject item = nullptr;
    if (omfErr_t e = omfsGetObjRefArrayElem(file, selector, list, i, &item); e != OM_ERR_NONE) return e;
    if (file->v1()) {
      // 1.x wraps each choice in a track. It is unwrapped here so that the caller gets the
      // component itself in both revisions.
      if (omfErr_t e = omfsGetObjRefProp(file, item, OMFI_TRAK_TrackComponent, &item); e != OM_ERR_NONE) return e;
    }
    *alternate = item;
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

// --- nested scopes and scope references ---------------------------------------------------------

omfErr_t omfiNestCountSlots(ToolkitFile* file, ToolkitObject nest, std::int32_t* count) {
  if (omfErr_t e = Check(file, nest); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  // Comes before the class test, so any object of a 1.x file gets the answer that its revision has
  // no nested scopes.
  if (file->v1()) return OM_ERR_NOT_IN_15;
  if (!Is(file, nest, "NEST")) return OM_ERR_NOT_NESTED_SCOPE;
  *count = omfsCountObjRefArrayElems(file, nest, OMFI_NEST_Slots);
  return OM_ERR_NONE;
}

namespace {

// The plain walk behind nest slots and control points: the first call binds the iterator and takes
// the count, and each call returns one element without a filter. The owner's class is not tested
// here.
omfErr_t WalkArray(ToolkitIterator* iter, ToolkitObject owner, IterKind kind, omfProperty_t list, ToolkitObject* out) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (omfErr_t e = Check(file, owner); e != OM_ERR_NONE) return e;
  if (!out) return OM_ERR_NULL_PARAM;
  if (iter->kind == IterKind::kNone) {
    iter->kind = kind;
    iter->owner = owner;
    iter->count = omfsCountObjRefArrayElems(file, owner, list);
  }
  if (iter->kind != kind || iter->owner != owner) return OM_ERR_ITER_WRONG_TYPE;
  if (iter->next >= iter->count) return OM_ERR_NO_MORE_OBJECTS;
  // The index advances even if the read fails, so the next call moves on to the following element.
  return omfsGetObjRefArrayElem(file, owner, list, ++iter->next, out);
}

}  // namespace

omfErr_t omfiNestWalkSlots(ToolkitIterator* iter, ToolkitObject nest, ToolkitObject* slot) {
  return WalkArray(iter, nest, IterKind::kNestSlots, OMFI_NEST_Slots, slot);
}

// Both numbers are required and handed back as stored; finding the slot they refer to is left to
// the caller.
omfErr_t omfiScopeRefDescribe(ToolkitFile* file, ToolkitObject scopeRef, ToolkitObject* datakind, omfLength_t* length,
                              std::uint32_t* relativeScope, std::uint32_t* relativeSlot) {
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  std::uint32_t scope = 0, slot = 0;
  if (omfErr_t e = omfiComponentDescribe(file, scopeRef, &kind, &len); e != OM_ERR_NONE) return e;
  if (omfErr_t e = omfsGetUInt32Prop(file, scopeRef, OMFI_SREF_RelativeScope, &scope); e != OM_ERR_NONE) return e;
  if (omfErr_t e = omfsGetUInt32Prop(file, scopeRef, OMFI_SREF_RelativeSlot, &slot); e != OM_ERR_NONE) return e;
  if (datakind) *datakind = kind;
  if (length) *length = len;
  if (relativeScope) *relativeScope = scope;
  if (relativeSlot) *relativeSlot = slot;
  return OM_ERR_NONE;
}

// --- values --------------------------------------------------------------------------------------

namespace {

// Copies at most bufSize bytes from the start of the value. A longer value is cut without an
// error: 12 stored bytes and a buffer of 8 give 8 bytes and success. The full size comes from
// omfiDataValueReadSize.
omfErr_t ReadDataValue(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop, std::int32_t bufSize,
                       std::int32_t* bytesRead, void* buf) {
  std::uint32_t v = bento::kNone;
  if (omfErr_t e = FindAnyValue(file, obj, prop, &v); e != OM_ERR_NONE) return e;
  const std::uint64_t size = ValueSize(file, v);
  // A negative bufSize is taken as 0, as it would otherwise turn into a huge unsigned limit. The
  // minimum is taken in 64 bits before narrowing, so the result fits both size_t and the 32-bit
  // bytesRead.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, bufSize > 0 ? bufSize : 0));
  // A null buffer is accepted when there is nothing to copy, that is for an empty value or a
  // bufSize of 0.
  if (n && !buf) return OM_ERR_NULL_PARAM;
  if (omfErr_t e = ReadValueBytes(file, v, 0, buf, n); e != OM_ERR_NONE) return e;
  if (bytesRead) *bytesRead = static_cast<std::int32_t>(n);
  return OM_ERR_NONE;
}

}  // namespace

omfErr_t omfiConstValueDescribe(ToolkitFile* file, ToolkitObject value, ToolkitObject* datakind, omfLength_t* length,
                                std::int32_t bufSize, std::int32_t* bytesRead, void* buf) {
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  if (omfErr_t e = omfiComponentDescribe(file, value, &kind, &len); e != OM_ERR_NONE) return e;
  if (!Is(file, value, "CVAL")) return OM_ERR_NOT_VALUE;
  // Read last, so the caller's buffer is not touched unless the object is a constant value whose
  // kind and length could be read.
  if (omfErr_t e = ReadDataValue(file, value, OMFI_CVAL_Value, bufSize, bytesRead, buf); e != OM_ERR_NONE) return e;
  if (datakind) *datakind = kind;
  if (length) *length = len;
  return OM_ERR_NONE;
}

omfErr_t omfiDataValueReadSize(ToolkitFile* file, ToolkitObject valueOrPoint, omfLength_t* size) {
  if (omfErr_t e = Check(file, valueOrPoint); e != OM_ERR_NONE) return e;
  // Control points and constant values keep their bytes under different properties. Whatever is
  // not a control point is read as a constant value.
  const omfProperty_t prop = Is(file, valueOrPoint, "CTLP") ? OMFI_CTLP_Value : OMFI_CVAL_Value;
  return omfsPropertyGetSize(file, valueOrPoint, prop, size);
}

omfErr_t omfiDataValueReadBytes(ToolkitFile* file, ToolkitObject value, omfProperty_t prop, ToolkitObject datakind,
                                std::int32_t bufSize, std::int32_t* bytesRead, void* buf) {
  (void)datakind;  // the bytes are handed over as stored; the caller knows what they mean
  if (omfErr_t e = Check(file, value); e != OM_ERR_NONE) return e;
  return ReadDataValue(file, value, prop, bufSize, bytesRead, buf);
}

omfErr_t omfiVaryValueDescribe(ToolkitFile* file, ToolkitObject value, ToolkitObject* datakind,
                               std::int32_t* interpolation, omfLength_t* length) {
  ToolkitObject kind = nullptr;
  omfLength_t len = 0;
  std::int32_t interp = 0;
  if (omfErr_t e = omfiComponentDescribe(file, value, &kind, &len); e != OM_ERR_NONE) return e;
  if (!Is(file, value, "VVAL")) return OM_ERR_NOT_VALUE;
  // The interpolation is required, unlike the edit hint of a control point, which may be missing.
  if (omfErr_t e = omfsGetEnum16Prop(file, value, OMFI_VVAL_Interpolation, &interp); e != OM_ERR_NONE) return e;
  if (datakind) *datakind = kind;
  if (interpolation) *interpolation = interp;
  if (length) *length = len;
  return OM_ERR_NONE;
}

omfErr_t omfiVaryValueCountPoints(ToolkitFile* file, ToolkitObject value, std::int32_t* count) {
  if (omfErr_t e = Check(file, value); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = omfsCountObjRefArrayElems(file, value, OMFI_VVAL_PointList);
  return OM_ERR_NONE;
}

omfErr_t omfiVaryValueWalkPoints(ToolkitIterator* iter, ToolkitObject value, ToolkitObject* point) {
  // The separate iterator kind keeps a walk over points from being continued as one over nest
  // slots, though both run through WalkArray.
  return WalkArray(iter, value, IterKind::kPoints, OMFI_VVAL_PointList, point);
}

omfErr_t omfiControlPointDescribe(ToolkitFile* file, ToolkitObject point, Rational* time, std::int32_t* editHint,
                                  ToolkitObject* datakind, std::int32_t bufSize, std::int32_t* bytesRead, void* buf) {
  if (omfErr_t e = Check(file, point); e != OM_ERR_NONE) return e;
  // The denominator starts at 1, so the initial value is a valid zero.
  Rational t{0, 1};
  std::int32_t hint = 0;
  ToolkitObject kind = nullptr;
  if (omfErr_t e = omfsGetRationalProp(file, point, OMFI_CTLP_Time, &t); e != OM_ERR_NONE) return e;
  // The hint is optional, so its result is ignored; time, data kind and value must all be
  // readable.
  omfsGetEnum16Prop(file, point, OMFI_CTLP_EditHint, &hint);
  // A control point names its data kind in a property of its own, so it is not read through
  // omfiComponentDescribe, and it has no length to report.
  if (omfErr_t e = omfsGetObjRefProp(file, point, OMFI_CTLP_DataKind, &kind); e != OM_ERR_NONE) return e;
  if (omfErr_t e = ReadDataValue(file, point, OMFI_CTLP_Value, bufSize, bytesRead, buf); e != OM_ERR_NONE) return e;
  if (time) *time = t;
  if (editHint) *editHint = hint;
  if (datakind) *datakind = kind;
  return OM_ERR_NONE;
}

// --- timecode ------------------------------------------------------------------------------------

omfErr_t omfiTimecodeDescribe(ToolkitFile* file, ToolkitObject timecode, omfLength_t* length, TimecodeValue* value) {
  if (omfErr_t e = Check(file, timecode); e != OM_ERR_NONE) return e;
  if (!Is(file, timecode, "TCCP")) return OM_ERR_NOT_TIMECODE;
  omfLength_t len = 0;
  TimecodeValue tc{0, 0, 0};
  if (omfErr_t e = omfiComponentReadLength(file, timecode, &len); e != OM_ERR_NONE) return e;
  if (file->v1()) {
    std::int32_t start = 0, flags = 0;
    std::int16_t fps = 0;
    if (omfErr_t e = omfsGetInt32Prop(file, timecode, OMFI_TCCP_StartTC, &start); e != OM_ERR_NONE) return e;
    if (omfErr_t e = omfsGetInt16Prop(file, timecode, OMFI_TCCP_FPS, &fps); e != OM_ERR_NONE) return e;
    std::uint32_t uflags = 0;
    // The flags may be stored signed or unsigned, so the second type is tried when the first
    // fails. If neither can be read, the call still succeeds.
    if (omfsGetInt32Prop(file, timecode, OMFI_TCCP_Flags, &flags) != OM_ERR_NONE &&
        omfsGetUInt32Prop(file, timecode, OMFI_TCCP_Flags, &uflags) == OM_ERR_NONE)
      flags = static_cast<std::int32_t>(uflags);
    // Any nonzero flag word becomes 1, so a stored 2 gives the same answer as the drop boolean of
    // a 2.x file when it is true.
    tc = TimecodeValue{static_cast<std::uint32_t>(start), flags != 0 ? 1u : 0u, static_cast<std::uint16_t>(fps)};
  } else {
    omfPosition_t start = 0;
    std::uint16_t fps = 0;
    bool drop = false;
    if (omfErr_t e = omfsGetPositionProp(file, timecode, OMFI_TCCP_Start, &start); e != OM_ERR_NONE) return e;
    if (omfErr_t e = omfsGetUInt16Prop(file, timecode, OMFI_TCCP_FPS, &fps); e != OM_ERR_NONE) return e;
    // Required here, while the 1.x flags above may be missing.
    if (omfErr_t e = omfsGetBooleanProp(file, timecode, OMFI_TCCP_Drop, &drop); e != OM_ERR_NONE) return e;
    tc = TimecodeValue{static_cast<std::uint32_t>(start), drop ? 1u : 0u, fps};
  }
  if (length) *length = len;
  if (value) *value = tc;
  return OM_ERR_NONE;
}
