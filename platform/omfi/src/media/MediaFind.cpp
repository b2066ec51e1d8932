// Finding media: the source chain from a master-mob track to its file mob, the media data object
// of a file mob in the file, descriptors, and raw files named by locators.
#include <cstring>
#include <vector>

#include "os/os_services.h"

#include "media/MediaState.h"

namespace media {
namespace {

// Source chains and segment trees deeper than this are taken as cycles.
constexpr int kMaxChain = 16;
constexpr int kMaxSegmentDepth = 32;

bool Is(ToolkitFile* file, ToolkitObject obj, const char* cls) { return omfsObjectIsOfClass(file, obj, cls, nullptr); }

// The first source clip a segment plays: the clip itself, or the first one inside a sequence,
// a nested scope, a selector's selection or a media group's first choice.
ToolkitObject FirstSourceClip(ToolkitFile* file, ToolkitObject segment, int depth) {
  // The depth limit also ends segments that contain themselves; the caller then sees no clip.
  if (!segment || depth > kMaxSegmentDepth) return nullptr;
  if (Is(file, segment, "SCLP")) return segment;
  ToolkitObject found = nullptr;
  const bool sequence = Is(file, segment, "SEQU"), nest = !sequence && Is(file, segment, "NEST");
  if (sequence || nest) {
    ToolkitIterator* it = nullptr;
    if (omfiIterCreate(file, &it) != OM_ERR_NONE) return nullptr;
    ToolkitObject child = nullptr;
    omfPosition_t position = 0;
    // found is tested before the walk, so the iterator stops at the first hit. Children without a
    // source clip are passed over, which lets a sequence start with something other than a clip.
    while (!found && (sequence ? omfiSequenceWalkComponents(it, segment, nullptr, &position, &child)
                               : omfiNestWalkSlots(it, segment, &child)) == OM_ERR_NONE)
      found = FirstSourceClip(file, child, depth + 1);
    omfiIterDestroy(it);
    return found;
  }
  if (Is(file, segment, "SLCT")) {
    ToolkitObject selected = nullptr;
    if (omfiSelectorDescribe(file, segment, nullptr, nullptr, &selected) == OM_ERR_NONE)
      return FirstSourceClip(file, selected, depth + 1);
    return nullptr;
  }
  if (Is(file, segment, "MGRP")) {
    ToolkitObject choice = nullptr;
    // Element 1 is the first choice. The others are not tried, even if it leads to no clip.
    if (omfsGetObjRefArrayElem(file, segment, OMFI_MGRP_Choices, 1, &choice) == OM_ERR_NONE)
      return FirstSourceClip(file, choice, depth + 1);
  }
  return nullptr;
}

// Maps each mob ID to its media data object, so FindMediaData walks the head's list once for each
// file. Where two objects carry the same ID, emplace keeps the first.
void IndexMediaData(ToolkitFile* file, FileMedia& fm) {
  // Set before the work, so a file without media data, or with unreadable entries, is not walked
  // again at every lookup.
  fm.indexed = true;
  ToolkitObject head = omfsFileGetHead(file);
  // In revision 1 the head's index stores the mob ID beside each object. Otherwise the ID has to
  // be read from the object itself.
  if (file->v1()) {
    const std::int32_t n = omfsCountMobIndexEntries(file, head, OMFI_MediaData);
    for (std::int32_t i = 1; i <= n; ++i) {
      UID id{0, 0, 0};
      ToolkitObject data = nullptr;
      if (omfsGetMobIndexEntry(file, head, OMFI_MediaData, i, &id, &data) == OM_ERR_NONE)
        fm.dataByMobId.emplace(id, data);
    }
    return;
  }
  const std::int32_t n = omfsCountObjRefArrayElems(file, head, OMFI_HEAD_MediaData);
  for (std::int32_t i = 1; i <= n; ++i) {
    ToolkitObject data = nullptr;
    if (omfsGetObjRefArrayElem(file, head, OMFI_HEAD_MediaData, i, &data) != OM_ERR_NONE) continue;
    UID id{0, 0, 0};
    // Each kind of media data keeps its mob ID under its own property. The first that reads is
    // used; an object with none of them is left out of the index.
    for (omfProperty_t p : {OMFI_MDAT_MobID, OMFI_AIFC_MobID, OMFI_WAVE_MobID})
      if (omfsGetUIDProp(file, data, p, &id) == OM_ERR_NONE) {
        fm.dataByMobId.emplace(id, data);
        break;
      }
  }
}

// Accepts both slash styles and a drive letter whatever the host, since the path may have been
// written on another system.
bool Absolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// Keeps the closing slash, so a name can be appended directly: "a/b.omf" gives "a/". A bare file
// name gives an empty folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

ToolkitObject FindMediaData(ToolkitFile* file, const UID& mobID) {
  FileMedia& fm = MediaOf(file);
  if (!fm.indexed) IndexMediaData(file, fm);
  auto it = fm.dataByMobId.find(mobID);
  return it == fm.dataByMobId.end() ? nullptr : it->second;
}

omfErr_t MediaDataValue(ToolkitFile* file, ToolkitObject data, std::uint32_t* value) {
  // Tries each property in turn and takes the first that has a value; a failed try is not an error
  // until all four have failed.
  for (omfProperty_t p : {OMFI_AIFC_AudioData, OMFI_WAVE_AudioData, OMFI_AIFC_Data, OMFI_WAVE_Data})
    if (FindValue(file, data, p, {omfi_DataValue, omfi_VarLenBytes}, value) == OM_ERR_NONE) return OM_ERR_NONE;
  return OM_ERR_MEDIA_NOT_FOUND;
}

bool IsSoundKind(ToolkitFile* file, ToolkitObject datakind) {
  // A missing datakind counts as sound.
  if (!datakind) return true;
  return omfiDatakindHasName(file, datakind, "omfi:data:Sound", nullptr) ||
         omfiDatakindHasName(file, datakind, "omfi:data:StereoSound", nullptr);
}

// Each step goes from a track to its segment, the first source clip in it, and the mob and track
// that clip names. It ends at the first file mob, which may be the starting mob itself. The
// outputs are written only then.
omfErr_t ResolveFileMob(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, ToolkitObject* fileMob,
                        std::uint32_t* fileTrackID) {
  for (int step = 0; step < kMaxChain; ++step) {
    omfErr_t e = OM_ERR_NONE;
    const bool isFile = omfiMobIsFile(file, mob, &e);
    if (e != OM_ERR_NONE) return e;
    if (isFile) {
      *fileMob = mob;
      *fileTrackID = trackID;
      return OM_ERR_NONE;
    }
    ToolkitObject track = nullptr, segment = nullptr;
    if ((e = omfiMobFindTrackByID(file, mob, trackID, &track)) != OM_ERR_NONE) return e;
    if ((e = omfiTrackReadSegment(file, track, nullptr, &segment)) != OM_ERR_NONE) return e;
    ToolkitObject clip = FirstSourceClip(file, segment, 0);
    if (!clip) return OM_ERR_TRAVERSAL_NOT_POSS;
    SourceRef ref;
    if ((e = omfiSourceClipReadRef(file, clip, &ref)) != OM_ERR_NONE) return e;
    // An all-zero source ID means the clip refers to no further mob, so the chain ends without
    // reaching a file.
    if ((ref.sourceID.prefix | ref.sourceID.major | ref.sourceID.minor) == 0) return OM_ERR_TRAVERSAL_NOT_POSS;
    if ((e = omfsFindSourceMobByID(file, ref.sourceID, &mob)) != OM_ERR_NONE) return e;
    // The track number belongs to the mob just found, so both must change together before the next
    // step.
    trackID = ref.sourceTrackID;
  }
  // Sixteen mobs were looked at and none was a file mob.
  return OM_ERR_CYCLIC_REFERENCE;
}

omfErr_t Descriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor) {
  omfErr_t e = OM_ERR_NONE;
  // A false answer has two meanings: e tells a failed query from a mob that simply is not a source
  // mob.
  if (!omfiMobIsSource(file, mob, &e)) return e != OM_ERR_NONE ? e : OM_ERR_INVALID_MOBTYPE;
  return omfsGetObjRefProp(file, mob, file->v1() ? OMFI_MOBJ_PhysicalMedia : OMFI_SMOB_MediaDescription, descriptor);
}

// Returns the first candidate that exists, or an empty string when none does. The order matters: a
// relative path is tried beside the OMF file before the path as given, which depends on the
// working directory.
std::string LocatedPath(ToolkitFile* file, const std::string& path) {
  if (path.empty()) return std::string();
  const std::string folder = FolderOf(file->c().name());
  std::vector<std::string> tries;
  if (!Absolute(path) && !folder.empty()) tries.push_back(folder + path);
  tries.push_back(path);
  // A path written on another system: its last part beside the OMF file.
  const std::size_t cut = path.find_last_of("/\\:");
  // With the OMF file in "/proj/", the path "D:\media\a.wav" is tried as it stands and then as
  // "/proj/a.wav". A path ending in a separator has no last part and adds nothing.
  if (cut != std::string::npos && cut + 1 < path.size()) tries.push_back(folder + path.substr(cut + 1));
  for (const std::string& name : tries) {
    // Only plain files: a locator naming a pipe or a device must not make a read wait forever.
    std::uint64_t size = 0;
    if (os::FileSizeByName(name, &size)) return name;
  }
  return std::string();
}

}  // namespace media

omfErr_t omfmMobFollowChain(ToolkitFile* file, ToolkitObject mob, std::uint32_t trackID, std::int32_t searchKind,
                            const ToolkitSearchCriteria*, ToolkitObject* resolvedMob,
                            std::uint32_t* resolvedTrackID) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!resolvedMob || !resolvedTrackID) return OM_ERR_NULL_PARAM;
  // Any other search kind is refused before the chain is followed.
  if (searchKind != kSearchNone && searchKind != kSearchByMobKind) return OM_ERR_INVALID_SEARCH_CRIT;
  ToolkitObject found = nullptr;
  std::uint32_t foundTrack = 0;
  if (omfErr_t e = media::ResolveFileMob(file, mob, trackID, &found, &foundTrack); e != OM_ERR_NONE) return e;
  *resolvedMob = found;
  *resolvedTrackID = foundTrack;
  return OM_ERR_NONE;
}

omfErr_t omfmMobReadDescriptor(ToolkitFile* file, ToolkitObject mob, ToolkitObject* descriptor) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  if (!mob) return OM_ERR_NULLOBJECT;
  if (!descriptor) return OM_ERR_NULL_PARAM;
  // A mob that is not a source mob comes back as OM_ERR_INVALID_MOBTYPE from here.
  return media::Descriptor(file, mob, descriptor);
}
