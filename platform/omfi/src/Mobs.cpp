// The mob table, mob kinds and queries, and the tracks of a mob in both revisions.
#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "FileState.h"

namespace {


omfErr_t CheckMob(ToolkitFile* file, ToolkitObject mob) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!IsFileObject(file, mob)) return OM_ERR_BAD_OBJHDL;
  return OM_ERR_NONE;
}

// A mob whose ID is already in the table goes in front of the older ones: lookups find the one
// listed last, and walks give duplicates newest first, at the place of the first of them.
void GroupDuplicates(ToolkitFile* file) {
  // Maps each ID to the positions at which it occurs, in list order.
  std::unordered_map<UID, std::vector<std::size_t>, ToolkitFile::UIDKey, ToolkitFile::UIDKey> groups;
  for (std::size_t i = 0; i < file->mobs.size(); ++i) groups[file->mobs[i].id].push_back(i);
  // As many groups as mobs means there are no duplicates, and the list can stay as it is.
  if (groups.size() == file->mobs.size()) return;
  std::vector<MobEntry> ordered;
  ordered.reserve(file->mobs.size());
  for (const MobEntry& m : file->mobs) {
    auto it = groups.find(m.id);
    // The group was erased when its first member was reached, so the later members, already
    // copied, are passed over.
    if (it == groups.end()) continue;
    // Walking the positions backwards puts the mob listed last in front. A list with IDs A, B, A
    // at positions 0, 1, 2 becomes positions 2, 0, 1.
    for (auto i = it->second.rbegin(); i != it->second.rend(); ++i) ordered.push_back(file->mobs[*i]);
    groups.erase(it);
  }
  file->mobs.swap(ordered);
}

// Needs the complete list. Grouping must come first, because emplace keeps the first mob it sees
// for an ID, and only after grouping is that the one listed last.
void IndexMobs(ToolkitFile* file) {
  GroupDuplicates(file);
  for (const MobEntry& m : file->mobs) file->mobById.emplace(m.id, m.mob);  // the first of a group wins
}

omfProperty_t TracksProperty(ToolkitFile* file) { return file->v1() ? OMFI_TRKG_Tracks : OMFI_MOBJ_Slots; }

// Assigns 1.x track IDs for one mob: sound tracks keep their label numbers, other tracks take
// their label when it is free and otherwise the next free number.
void Map1xTracks(ToolkitFile* file, ToolkitObject mob) {
  // Makes repeated calls harmless: a mob can be reached from more than one index entry and again
  // from Track1xId. The next line creates the entry at once, so even a mob without tracks is
  // handled only one time.
  if (file->tracksOfMob1x.count(mob->index)) return;
  auto& list = file->tracksOfMob1x[mob->index];
  const std::int32_t n = omfsCountObjRefArrayElems(file, mob, OMFI_TRKG_Tracks);
  struct Pending {
    ToolkitObject track;
    std::int32_t kind, label;
  };
  std::vector<Pending> tracks;
  // Array elements are numbered from 1. An element that can't be read is left out and gets no ID.
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject track = nullptr, cpnt = nullptr;
    if (omfsGetObjRefArrayElem(file, mob, OMFI_TRKG_Tracks, i, &track) != OM_ERR_NONE) continue;
    std::int16_t label = 0;
    std::int32_t kind = 0;
    omfsGetInt16Prop(file, track, OMFI_TRAK_LabelNumber, &label);
    // In 1.x files the kind is stored on the track's component, not on the track. A track whose
    // component can't be read still takes part.
    if (omfsGetObjRefProp(file, track, OMFI_TRAK_TrackComponent, &cpnt) == OM_ERR_NONE)
      omfsGetEnum16Prop(file, cpnt, OMFI_CPNT_TrackKind, &kind);
    tracks.push_back({track, kind, label});
  }
  std::set<std::uint32_t> taken;
  std::vector<std::uint32_t> ids(tracks.size(), 0);
  // The first pass handles tracks of kind 2 and the second the rest, so sound tracks get first
  // claim on their labels. Take a picture track labelled 1, a sound track labelled 1 and a picture
  // track labelled 2: sound takes 1, the first picture finds it taken and stays at 0, the second
  // takes 2, and the loop after this gives the first picture 3.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const bool sound = tracks[i].kind == 2;
      if ((pass == 0) != sound) continue;
      const auto label = static_cast<std::uint32_t>(tracks[i].label);
      // Zero marks a track that has no ID yet, so labels of zero or below are not used as IDs.
      // Within a pass, the earlier of two tracks with the same label gets it.
      if (tracks[i].label > 0 && !taken.count(label)) ids[i] = label;
    if (ids[i]) taken.insert(ids[i]);
    }
  }
  // Numbering continues above the highest ID in use, which is the last element of the ordered set.
  // Gaps are not filled: with 1 and 5 taken, the next ID is 6.
  std::uint32_t next = taken.empty() ? 1 : *taken.rbegin() + 1;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (ids[i] == 0) ids[i] = next++;
    file->trackId1x[tracks[i].track->index] = ids[i];
    // The original label is kept beside the ID, since Track1xId searches by kind and label even
    // when the ID came out different.
    list.push_back({tracks[i].kind, tracks[i].label, ids[i]});
  }
}

}  // namespace

// Needs the head object, revision and byte order to be settled. A 2.x file has one mob list and a
// separate list of primary mobs; a 1.x file has two index lists, read with the composition mobs
// ahead of the source mobs, and each index entry carries the ID itself.
void BuildMobTable(ToolkitFile* file) {
  if (!file->v1()) {
    const std::int32_t n = omfsCountObjRefArrayElems(file, file->head, OMFI_HEAD_Mobs);
    for (std::int32_t i = 1; i <= n; ++i) {
      ToolkitObject mob = nullptr;
      if (omfsGetObjRefArrayElem(file, file->head, OMFI_HEAD_Mobs, i, &mob) != OM_ERR_NONE) continue;
      UID id{0, 0, 0};
      // The result is ignored on purpose of the flow: a mob whose ID can't be read still enters
      // the table, so walks and counts include it.
      omfsGetUIDProp(file, mob, OMFI_MOBJ_MobID, &id);
      file->mobs.push_back({id, mob});
    }
    const std::int32_t p = omfsCountObjRefArrayElems(file, file->head, OMFI_HEAD_PrimaryMobs);
    for (std::int32_t i = 1; i <= p; ++i) {
      ToolkitObject mob = nullptr;
      if (omfsGetObjRefArrayElem(file, file->head, OMFI_HEAD_PrimaryMobs, i, &mob) == OM_ERR_NONE)
        file->primaryMobs.insert(mob);
    }
    IndexMobs(file);
    return;
  }
  for (omfProperty_t list : {OMFI_CompositionMobs, OMFI_SourceMobs}) {
    const std::int32_t n = omfsCountMobIndexEntries(file, file->head, list);
    for (std::int32_t i = 1; i <= n; ++i) {
      UID id{0, 0, 0};
      ToolkitObject mob = nullptr;
      if (omfsGetMobIndexEntry(file, file->head, list, i, &id, &mob) != OM_ERR_NONE) continue;
      file->mobs.push_back({id, mob});
      // emplace keeps an existing entry, so a mob object that is indexed twice stays known by the
      // first ID.
      file->indexEntryId.emplace(mob->index, id);
      Map1xTracks(file, mob);
    }
  }
  IndexMobs(file);
}

// --- kinds ---------------------------------------------------------------------------------------

namespace {

// kOtherSource is a source mob whose descriptor is not recognised as file, tape or film. It
// answers yes to omfiMobIsSource and no to the three narrower questions.
enum class Kind { kNone, kComposition, kMaster, kFile, kTape, kFilm, kOtherSource };

// Gives null when the reference can't be read; the 1.x branch of KindOf relies on this to tell
// source mobs from the rest.
ToolkitObject Descriptor(ToolkitFile* file, ToolkitObject mob) {
  ToolkitObject d = nullptr;
  omfsGetObjRefProp(file, mob, file->v1() ? OMFI_MOBJ_PhysicalMedia : OMFI_SMOB_MediaDescription, &d);
  return d;
}

// In 2.x files the mob's class decides, and for source mobs the descriptor's class refines the
// answer. In 1.x files mobs share one class, so the presence of a descriptor marks a source mob,
// and a usage code separates master mobs from compositions.
Kind KindOf(ToolkitFile* file, ToolkitObject mob) {
  if (!file->v1()) {
    const ClassTag cls = ClassOf(file, mob);
    if (IsKindOf(file, cls, MakeTag("CMOB"))) return Kind::kComposition;
    if (IsKindOf(file, cls, MakeTag("MMOB"))) return Kind::kMaster;
    if (!IsKindOf(file, cls, MakeTag("SMOB"))) return Kind::kNone;
    const ClassTag d = ClassOf(file, Descriptor(file, mob));
    if (IsKindOf(file, d, MakeTag("MDFL"))) return Kind::kFile;
    if (IsKindOf(file, d, MakeTag("MDTP"))) return Kind::kTape;
    if (IsKindOf(file, d, MakeTag("MDFM"))) return Kind::kFilm;
    return Kind::kOtherSource;
  }
  if (!IsKindOf(file, ClassOf(file, mob), MakeTag("MOBJ"))) return Kind::kNone;
  if (ToolkitObject d = Descriptor(file, mob)) {
    std::int32_t kind = 0;
    // The stored kind number is tried first. If it is missing or not between 1 and 4, the
    // descriptor's class decides instead.
    if (omfsGetEnum16Prop(file, d, OMFI_MDES_MobKind, &kind) == OM_ERR_NONE) {
      if (kind == 1) return Kind::kFile;
      if (kind == 2 || kind == 4) return Kind::kTape;
      if (kind == 3) return Kind::kFilm;
    }
    const ClassTag dc = ClassOf(file, d);
    if (IsKindOf(file, dc, MakeTag("MDFL"))) return Kind::kFile;
    if (IsKindOf(file, dc, MakeTag("MDFM"))) return Kind::kFilm;
    return Kind::kOtherSource;
  }
  std::uint32_t v = bento::kNone;
  std::uint8_t usage[4];
  // The value is accepted whatever type it was stored with, so its size is checked to be exactly 4
  // before it goes into the 4-byte buffer. The bytes arrive as stored and need Swap32 before they
  // can be compared. If the code is missing, unreadable or of another size, the mob counts as a
  // composition.
  if (FindAnyValue(file, mob, OMFI_MOBJ_UsageCode, &v) == OM_ERR_NONE && ValueSize(file, v) == 4 &&
      ReadValueBytes(file, v, 0, usage, 4) == OM_ERR_NONE) {
    const std::uint32_t code = Swap32(file, usage);
    if (code == 7 || code == 1) return Kind::kMaster;
  }
  return Kind::kComposition;
}

// False can mean either "a different kind" or "the handles were bad"; a caller who needs to tell
// them apart must pass err, which is set in both cases.
bool Is(ToolkitFile* file, ToolkitObject mob, omfErr_t* err, std::initializer_list<Kind> kinds) {
  const omfErr_t e = CheckMob(file, mob);
  if (err) *err = e;
  if (e != OM_ERR_NONE) return false;
  const Kind k = KindOf(file, mob);
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

bool MatchesKind(ToolkitFile* file, ToolkitObject mob, std::int32_t mobKind) {
  switch (mobKind) {
    case kCompMob: return Is(file, mob, nullptr, {Kind::kComposition});
    case kMasterMob: return Is(file, mob, nullptr, {Kind::kMaster});
    case kFileMob: return Is(file, mob, nullptr, {Kind::kFile});
    case kTapeMob: return Is(file, mob, nullptr, {Kind::kTape});
    case kFilmMob: return Is(file, mob, nullptr, {Kind::kFilm});
    case kPrimaryMob: return omfiMobIsPrimary(file, mob, nullptr);
    // A kind not listed above matches every mob, so counting or walking with it covers the whole
    // table.
    default: return true;
  }
}

}  // namespace

bool omfiMobIsComposition(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) {
  return Is(file, mob, err, {Kind::kComposition});
}
bool omfiMobIsMaster(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) { return Is(file, mob, err, {Kind::kMaster}); }
bool omfiMobIsSource(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) {
  return Is(file, mob, err, {Kind::kFile, Kind::kTape, Kind::kFilm, Kind::kOtherSource});
}
bool omfiMobIsFile(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) { return Is(file, mob, err, {Kind::kFile}); }
bool omfiMobIsTape(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) { return Is(file, mob, err, {Kind::kTape}); }
bool omfiMobIsFilm(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) { return Is(file, mob, err, {Kind::kFilm}); }

// Answers from the set filled by BuildMobTable. That happens only in its 2.x branch, so a mob of a
// 1.x file opened for reading isn't reported as primary.
bool omfiMobIsPrimary(ToolkitFile* file, ToolkitObject mob, omfErr_t* err) {
  const omfErr_t e = CheckMob(file, mob);
  if (err) *err = e;
  return e == OM_ERR_NONE && file->primaryMobs.count(mob) != 0;
}

omfErr_t omfiMobListCountKind(ToolkitFile* file, std::int32_t mobKind, std::int32_t* count) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!count) return OM_ERR_NULL_PARAM;
  std::int32_t n = 0;
  for (const MobEntry& m : file->mobs) n += MatchesKind(file, m.mob, mobKind) ? 1 : 0;
  *count = n;
  return OM_ERR_NONE;
}

omfErr_t omfiFileWalkMobs(ToolkitIterator* iter, ToolkitFile* file, const ToolkitSearchCriteria* criteria,
                          ToolkitObject* mob) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  // An iterator is tied to the file it was created on and can't be used to walk another one.
  if (!omfsFileIsValid(file) || iter->file != file) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULL_PARAM;
  if (iter->kind == IterKind::kNone) iter->kind = IterKind::kMobs;
  if (iter->kind != IterKind::kMobs) return OM_ERR_ITER_WRONG_TYPE;
  // Without criteria, or with a search tag of another sort, the walk returns all mobs.
  const bool byKind = criteria && criteria->searchTag == kSearchByMobKind;
  while (iter->next < static_cast<std::int32_t>(file->mobs.size())) {
    // The index moves on before the filter is applied, so the next call continues behind the mob
    // returned, and a mob that doesn't match is not looked at again.
    ToolkitObject m = file->mobs[static_cast<std::size_t>(iter->next++)].mob;
    if (!byKind || MatchesKind(file, m, criteria->mobKind)) {
      *mob = m;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

// Finds a mob of any kind despite the name, because the lookup holds the whole mob table. On a
// miss the output is left as it was.
omfErr_t omfsFindSourceMobByID(ToolkitFile* file, UID id, ToolkitObject* mob) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULL_PARAM;
  auto it = file->mobById.find(id);
  if (it == file->mobById.end()) return OM_ERR_MOB_NOT_FOUND;
  *mob = it->second;
  return OM_ERR_NONE;
}

omfErr_t omfiMobGetMobID(ToolkitFile* file, ToolkitObject mob, UID* id) {
  if (omfErr_t e = CheckMob(file, mob); e != OM_ERR_NONE) return e;
  if (!id) return OM_ERR_NULL_PARAM;
  if (file->v1()) {
    // 1.x mobs are known by the ID of their index entry.
    if (auto it = file->indexEntryId.find(mob->index); it != file->indexEntryId.end()) {
      *id = it->second;
      return OM_ERR_NONE;
    }
  }
  // Reached for 2.x files, and for a 1.x mob that has no entry in the index.
  return omfsGetUIDProp(file, mob, OMFI_MOBJ_MobID, id);
}

// Both id and name may be null, and then that part isn't read. The ID is fetched first but handed
// over last, so a failing name read leaves *id unchanged.
omfErr_t omfiMobDescribe(ToolkitFile* file, ToolkitObject mob, UID* id, std::int32_t nameSize, char* name) {
  if (omfErr_t e = CheckMob(file, mob); e != OM_ERR_NONE) return e;
  UID mobId{0, 0, 0};
  if (id) {
    if (omfErr_t e = omfiMobGetMobID(file, mob, &mobId); e != OM_ERR_NONE) return e;
  }
  if (name && nameSize > 0) {
    omfErr_t e = omfsGetStringProp(file, mob, file->v1() ? OMFI_CPNT_Name : OMFI_MOBJ_Name, name, nameSize);
    // A mob without a name is normal and yields an empty string; other read errors are passed on.
    if (e == OM_ERR_PROP_NOT_PRESENT) name[0] = '\0';
    else if (e != OM_ERR_NONE) return e;
  }
  if (id) *id = mobId;
  return OM_ERR_NONE;
}

omfErr_t omfiMobCountTracks(ToolkitFile* file, ToolkitObject mob, std::int32_t* count) {
  if (omfErr_t e = CheckMob(file, mob); e != OM_ERR_NONE) return e;
  if (!count) return OM_ERR_NULL_PARAM;
  *count = omfsCountObjRefArrayElems(file, mob, TracksProperty(file));
  return OM_ERR_NONE;
}

omfErr_t omfiMobWalkTracks(ToolkitIterator* iter, ToolkitObject mob, const ToolkitSearchCriteria* criteria,
                           ToolkitObject* track) {
  if (!IterUsable(iter)) return OM_ERR_BAD_ITHDL;
  ToolkitFile* file = iter->file;
  if (omfErr_t e = CheckMob(file, mob); e != OM_ERR_NONE) return e;
  if (!track) return OM_ERR_NULL_PARAM;
  if (iter->kind == IterKind::kNone) {
    iter->kind = IterKind::kTracks;
    iter->owner = mob;
    // Counted once, when the iterator is bound; later calls in the same walk keep using this
    // number.
    iter->count = omfsCountObjRefArrayElems(file, mob, TracksProperty(file));
  }
  if (iter->kind != IterKind::kTracks || iter->owner != mob) return OM_ERR_ITER_WRONG_TYPE;
  while (iter->next < iter->count) {
    ToolkitObject t = nullptr;
    // The increment comes first because the array counts from 1 while iter->next starts at 0. It
    // also takes effect when the read fails, so a caller may carry on with the following track
    // after an error.
    const omfErr_t e = omfsGetObjRefArrayElem(file, mob, TracksProperty(file), ++iter->next, &t);
    if (e != OM_ERR_NONE) return e;
    if (criteria && criteria->searchTag == kSearchByDatakind) {
      ToolkitObject segment = nullptr, kind = nullptr;
      // While filtering, a track whose segment or data kind can't be read is treated as not
      // matching and skipped, instead of ending the walk. The edit rate isn't requested, so a
      // missing rate doesn't exclude a track.
      if (omfiTrackReadSegment(file, t, nullptr, &segment) != OM_ERR_NONE) continue;
      if (omfiComponentDescribe(file, segment, &kind, nullptr) != OM_ERR_NONE) continue;
      const char* name = DatakindNameOf(file, kind);
      // The names must agree exactly, including upper and lower case.
      if (!name || std::strcmp(name, criteria->datakindName) != 0) continue;
    }
    *track = t;
    return OM_ERR_NONE;
  }
  return OM_ERR_NO_MORE_OBJECTS;
}

// Goes through omfiTrackReadDescription, so the ID means the stored one in 2.x files and the
// assigned one in 1.x files. Tracks that can't be read are skipped, the first match wins, and no
// match gives OM_ERR_NOT_TRACK.
omfErr_t omfiMobFindTrackByID(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject* track) {
  if (omfErr_t e = CheckMob(file, mob); e != OM_ERR_NONE) return e;
  if (!track) return OM_ERR_NULL_PARAM;
  const std::int32_t n = omfsCountObjRefArrayElems(file, mob, TracksProperty(file));
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject t = nullptr;
    std::uint32_t id = 0;
    if (omfsGetObjRefArrayElem(file, mob, TracksProperty(file), i, &t) != OM_ERR_NONE) continue;
    if (omfiTrackReadDescription(file, t, 0, nullptr, nullptr, &id) == OM_ERR_NONE && id == trackID) {
      *track = t;
      return OM_ERR_NONE;
    }
  }
  return OM_ERR_NOT_TRACK;
}

// --- tracks ------------------------------------------------------------------------------------

namespace {

omfErr_t TrackDescription(ToolkitFile* file, ToolkitObject track, ToolkitObject* trkd) {
  return omfsGetObjRefProp(file, track, OMFI_MSLT_TrackDesc, trkd);
}

}  // namespace

bool omfiTrackIsTrack(ToolkitFile* file, ToolkitObject track, omfErr_t* err) {
  const omfErr_t e = CheckMob(file, track);
  if (err) *err = e;
  if (e != OM_ERR_NONE) return false;
  if (file->v1()) return true;
  ToolkitObject trkd = nullptr;
  // A 2.x track is recognised by its track description being readable, not by its class.
  return TrackDescription(file, track, &trkd) == OM_ERR_NONE;
}

// The edit rate lives on the track's component in 1.x files and on the track itself in 2.x files.
// It is read only when asked for, so a caller who passes null isn't stopped by a bad rate. Outputs
// are written after the reads have succeeded.
omfErr_t omfiTrackReadSegment(ToolkitFile* file, ToolkitObject track, Rational* editRate, ToolkitObject* segment) {
  if (omfErr_t e = CheckMob(file, track); e != OM_ERR_NONE) return e;
  ToolkitObject seg = nullptr;
  Rational rate{0, 1};
  if (file->v1()) {
    if (omfErr_t e = omfsGetObjRefProp(file, track, OMFI_TRAK_TrackComponent, &seg); e != OM_ERR_NONE) return e;
    if (editRate) {
      if (omfErr_t e = omfsGetExactEditRateProp(file, seg, OMFI_CPNT_EditRate, &rate); e != OM_ERR_NONE) return e;
    }
  } else {
    if (omfErr_t e = omfsGetObjRefProp(file, track, OMFI_MSLT_Segment, &seg); e != OM_ERR_NONE) return e;
    if (editRate) {
      if (omfErr_t e = omfsGetRationalProp(file, track, OMFI_MSLT_EditRate, &rate); e != OM_ERR_NONE) return e;
    }
  }
  if (editRate) *editRate = rate;
  if (segment) *segment = seg;
  return OM_ERR_NONE;
}

omfErr_t omfiTrackReadDescription(ToolkitFile* file, ToolkitObject track, std::int32_t nameSize, char* name,
                                  omfPosition_t* origin, std::uint32_t* trackID) {
  if (omfErr_t e = CheckMob(file, track); e != OM_ERR_NONE) return e;
  std::uint32_t id = 0;
  omfPosition_t org = 0;
  if (file->v1()) {
    auto it = file->trackId1x.find(track->index);
    // The IDs were assigned when the mob was mapped, so an object that was not seen as a track
    // then is rejected here.
    if (it == file->trackId1x.end()) return OM_ERR_NOT_TRACK;
    id = it->second;
    if (name && nameSize > 0) name[0] = '\0';  // 1.x tracks have no names
  } else {
    ToolkitObject trkd = nullptr;
    // A missing description means the object isn't a track, and the error is translated to say so;
    // other errors pass through.
    if (omfErr_t e = TrackDescription(file, track, &trkd); e != OM_ERR_NONE)
      return e == OM_ERR_PROP_NOT_PRESENT ? omfErr_t{OM_ERR_NOT_TRACK} : e;
    if (omfErr_t e = omfsGetUInt32Prop(file, trkd, OMFI_TRKD_TrackID, &id); e != OM_ERR_NONE) return e;
    // The origin is optional and its absence is not an error, whereas the track ID above is
    // required.
    if (omfErr_t e = omfsGetPositionProp(file, trkd, OMFI_TRKD_Origin, &org); e != OM_ERR_NONE &&
                                                                            e != OM_ERR_PROP_NOT_PRESENT)
      return e;
    if (name && nameSize > 0) {
      omfErr_t e = omfsGetStringProp(file, trkd, OMFI_TRKD_TrackName, name, nameSize);
      if (e == OM_ERR_PROP_NOT_PRESENT) name[0] = '\0';
      else if (e != OM_ERR_NONE) return e;
    }
  }
  if (origin) *origin = org;
  if (trackID) *trackID = id;
  return OM_ERR_NONE;
}

// Collects everything in local variables and writes the outputs at the end, so a failure halfway
// leaves the caller's variables untouched. The edit rate is read even if editRate is null, so here
// an unreadable rate fails the call.
omfErr_t omfiTrackDescribe(ToolkitFile* file, ToolkitObject track, Rational* editRate, std::int32_t nameSize,
                           char* name, omfPosition_t* origin, std::uint32_t* trackID, ToolkitObject* segment) {
  Rational rate{0, 1};
  ToolkitObject seg = nullptr;
  if (omfErr_t e = omfiTrackReadSegment(file, track, &rate, &seg); e != OM_ERR_NONE) return e;
  std::uint32_t id = 0;
  omfPosition_t org = 0;
  // At least one character long, so data() points at a terminated string even when nameSize is
  // zero or negative.
  std::string text(nameSize > 0 ? static_cast<std::size_t>(nameSize) : 1, '\0');
  if (omfErr_t e = omfiTrackReadDescription(file, track, nameSize, text.data(), &org, &id); e != OM_ERR_NONE)
    return e;
  if (editRate) *editRate = rate;
  if (name && nameSize > 0) std::memcpy(name, text.c_str(), std::strlen(text.c_str()) + 1);
  if (origin) *origin = org;
  if (trackID) *trackID = id;
  if (segment) *segment = seg;
  return OM_ERR_NONE;
}

omfErr_t omfiTrackGetPhysicalNumber(ToolkitFile* file, ToolkitObject track, std::uint32_t* number) {
  if (omfErr_t e = CheckMob(file, track); e != OM_ERR_NONE) return e;
  if (!number) return OM_ERR_NULL_PARAM;
  // Physical track numbers come from the 2.x track description, which 1.x tracks don't have.
  if (file->v1()) return OM_ERR_NOT_IN_15;
  ToolkitObject trkd = nullptr;
  if (omfErr_t e = TrackDescription(file, track, &trkd); e != OM_ERR_NONE) return e;
  return omfsGetUInt32Prop(file, trkd, OMFI_TRKD_PhysicalTrack, number);
}

omfErr_t omfiTrackGetLabelNumber(ToolkitFile* file, ToolkitObject track, std::int16_t* label) {
  if (omfErr_t e = CheckMob(file, track); e != OM_ERR_NONE) return e;
  return omfsGetInt16Prop(file, track, OMFI_TRAK_LabelNumber, label);
}

// Used by the source-clip reader: the ID of the track of `mob` with this 1.x kind and label.
bool Track1xId(ToolkitFile* file, ToolkitObject mob, std::int32_t kind, std::int32_t label, std::uint32_t* id) {
  // Covers a mob that was not mapped when the file was opened; for one already mapped it returns
  // at once.
  Map1xTracks(file, mob);
  for (const auto& t : file->tracksOfMob1x[mob->index]) {
    // Both parts are needed, because tracks of different kinds can share a label: in the example
    // in Map1xTracks, label 1 means ID 1 for sound and ID 3 for picture.
    if (t.kind == kind && t.label == label) {
      *id = t.id;
      return true;
    }
  }
  return false;
}
