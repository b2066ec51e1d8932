// A source clip directly on the track: the mob it names is followed through master and
// composition mobs to the file mob whose media channel plays it.
#include <cstring>

#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"

namespace {

}  // namespace

// Walks the sound tracks of the mob in order and returns the first whose ID equals
// m_sourceRef.sourceTrackID, so that reference has to name the wanted track before the call. A
// track whose description can't be read is passed over, and null means the walk ended without a
// match.
ToolkitObject COMFSourceClip::FindSoundTrack(ToolkitObject mob) {
  ScopedIterator iter(m_hFile);
  ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &sound, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) return nullptr;
    Check(code);
    char name[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    if (omfiTrackReadDescription(m_hFile, track, sizeof name, name, &origin, &id) == OM_ERR_NONE &&
        id == m_sourceRef.sourceTrackID)
      return track;
  }
}

// A sequence's first clip, followed; when its mob's own channel is not registered, the mob's
// sound tracks are resolved to their media and the reference moves there.
bool COMFSourceClip::ResolveFromSequenceClip(ToolkitObject sequence, std::string& name) {
  // A sequence without a sound clip leaves the reference and m_pChannel as they were.
  ToolkitObject clip = FirstSoundClip(m_hFile, sequence, WalkFailure::EndSearch);
  if (!clip) return false;
  DescribeAndFollow(clip, false, false, &name);
  // Following the clip has moved m_hSourceMob, and the tracks searched below are those of the mob
  // it reached.
  ToolkitObject mob = m_hSourceMob;
  // Cleared first so that the test after the lookup sees a channel only if this lookup found one.
  m_pChannel = nullptr;
  LookUpMedia("12", name);
  if (m_pChannel) return true;
  ScopedIterator iter(m_hFile);
  ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &sound, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    ToolkitObject resolved = nullptr;
    // Tracks that don't resolve are skipped; the first one that does decides the new reference and
    // ends the loop.
    if (!ResolveSourceClip(m_hFile, track, &resolved) || !resolved) continue;
    UID id{};
    ReadMobName(m_hFile, resolved, &id);
    // The mob ID comes from the resolved object, while the track ID set below is that of the track
    // walked in this mob. If the track can't be described, the earlier track ID stays.
    m_sourceRef.sourceID = id;
    char trackName[256] = {};
    Rational rate{0, 1};
    omfPosition_t origin = 0;
    std::uint32_t trackID = 0;
    ToolkitObject segment = nullptr;
    if (omfiTrackDescribe(m_hFile, track, &rate, 255, trackName, &origin, &trackID, &segment) == OM_ERR_NONE)
      m_sourceRef.sourceTrackID = trackID;
    break;
  }
  // False means that no channel was set here, even when the reference has moved. ReadTopLevelClip
  // then goes on, and its last lookup works with the moved m_sourceRef.
  return false;
}

// Follows one source clip and tries to find its channel among the registered records; failing
// that, it goes one level deeper through the matching sound track. Both exits return false, so the
// callers go by the state it leaves: m_hSourceMob ends on the last mob reached.
bool COMFSourceClip::ResolveFromSourceClip(ToolkitObject segment, std::string& name, bool addStart) {
  ToolkitObject saved = m_hSourceMob;
  DescribeAndFollow(segment, false, addStart, &name);
  ToolkitObject mob = m_hSourceMob;
  m_hSourceMob = saved;
  std::int32_t count = 0;
  omfiMobCountTracks(m_hFile, mob, &count);
  COMFFormatPrivate& format = m_pTrack->format();
  // The narrow key, mob and track together, is tried first. The record found by mob ID alone is
  // the fallback, because it can't tell the tracks of one mob apart.
  m_pChannel = format.m_recordsBySourceKey[MakeSourceKey(mob, m_sourceRef.sourceTrackID)].m_pChannel;
  if (!m_pChannel) m_pChannel = format.m_recordsByMobID[MobIDText(m_sourceRef.sourceID)].m_pChannel;
  if (m_pChannel) {
    m_hSourceMob = mob;
    return false;
  }
  m_hSourceMob = mob;
  if (ToolkitObject track = FindSoundTrack(mob)) {
    Rational rate{0, 1};
    ToolkitObject inner = nullptr;
    Check(omfiTrackReadSegment(m_hFile, track, &rate, &inner));
    // For a sequence its first sound clip is followed, for a source clip the segment itself. Any
    // other class gives null, and the reference stays on this mob.
    ToolkitObject clip = IsOfClass(m_hFile, inner, "SEQU") ? FirstSoundClip(m_hFile, inner, WalkFailure::EndSearch)
                         : IsOfClass(m_hFile, inner, "SCLP") ? inner
                                                             : nullptr;
    if (clip) DescribeAndFollow(clip, false, false, &name);
  }
  return false;
}

// Looks in the current source mob for the sound track that the reference names and follows what it
// holds. The first match decides the result. True comes only from the sequence branch, when that
// found a registered channel.
bool COMFSourceClip::FirstPass(std::string& name) {
  ToolkitFile* file = m_hFile;
  // A master mob's start in its media is already counted, in its own rate.
  omfErr_t err = OM_ERR_NONE;
  const bool addStart = !omfiMobIsMaster(file, m_hSourceMob, &err);
  ScopedIterator iter(file);
  ToolkitSearchCriteria none = NoCriteria();
  for (;;) {
    ToolkitObject track = nullptr;
    // Iterating over m_hSourceMob directly works because the follow calls that move it are all
    // followed by a return, so the walk never resumes on another mob.
    omfErr_t code = omfiMobWalkTracks(iter.get(), m_hSourceMob, &none, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    Check(code);
    Rational rate{0, 1};
    char trackName[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    ToolkitObject segment = nullptr;
    Check(omfiTrackDescribe(file, track, &rate, 255, trackName, &origin, &id, &segment));
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    if (omfiComponentDescribe(file, segment, &datakind, &length) != OM_ERR_NONE) continue;
    // Both tests are needed: the walk has no criteria, so it also yields tracks of other kinds,
    // which must not be taken for the sound track.
    if (!DatakindIs(file, datakind, kSoundKind) || id != m_sourceRef.sourceTrackID) continue;
    if (IsOfClass(file, segment, "SEQU")) return ResolveFromSequenceClip(segment, name);
    if (IsOfClass(file, segment, "SCLP")) {
      ResolveFromSourceClip(segment, name, addStart);
      return false;
    }
    if (IsOfClass(file, segment, "NEST")) {
      ScopedIterator slots(file);
      ToolkitObject clip = nullptr;
      // Each source clip among the slots is followed in turn; slots of other classes are ignored.
      // The loop ends at the first code other than OM_ERR_NONE, the normal end of the slots
      // included.
      while (omfiNestWalkSlots(slots.get(), segment, &clip) == OM_ERR_NONE)
        if (IsOfClass(file, clip, "SCLP")) DescribeAndFollow(clip, false, addStart, &name);
    }
    return false;
  }
}

// Does the same for a composition mob, but goes on to further tracks when one leads nowhere. It
// returns true only when ResolveFromSequenceClip found a channel for the inner sequence; the other
// exits give false, though m_hSourceMob and m_sourceRef may have moved.
bool COMFSourceClip::SecondPass(std::string& name) {
  ToolkitFile* file = m_hFile;
  // Drops any channel left by the first pass, so a channel seen afterwards was found here.
  m_pChannel = nullptr;
  omfErr_t err = OM_ERR_NONE;
  if (!omfiMobIsComposition(file, m_hSourceMob, &err)) return false;
  // The mob is kept in a local because the nested branch below moves m_hSourceMob and then lets
  // the loop go on; the iterator must keep walking the same composition.
  ToolkitObject composition = m_hSourceMob;
  ScopedIterator iter(file);
  ToolkitSearchCriteria none = NoCriteria();
  for (;;) {
    ToolkitObject track = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), composition, &none, &track);
    if (code == OM_ERR_NO_MORE_OBJECTS) return false;
    Check(code);
    Rational rate{0, 1};
    ToolkitObject segment = nullptr;
    Check(omfiTrackReadSegment(file, track, &rate, &segment));
    char trackName[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    Check(omfiTrackDescribe(file, track, &rate, 255, trackName, &origin, &id, &segment));
    if (id != m_sourceRef.sourceTrackID) continue;
    if (IsOfClass(file, segment, "SCLP")) {
      DescribeAndFollow(segment, false, true, &name);
      std::int32_t count = 0;
      omfiMobCountTracks(file, m_hSourceMob, &count);
      if (ToolkitObject inner = FindSoundTrack(m_hSourceMob)) {
        ToolkitObject innerSegment = nullptr;
        Check(omfiTrackReadSegment(file, inner, &rate, &innerSegment));
        // The clip led to a mob whose track is again a sequence, so its first clip is followed one
        // level further and that result is final.
        if (IsOfClass(file, innerSegment, "SEQU")) return ResolveFromSequenceClip(innerSegment, name);
        if (IsOfClass(file, innerSegment, "SCLP")) ResolveFromSourceClip(innerSegment, name, true);
      }
      return false;
    }
    if (IsOfClass(file, segment, "SEQU")) {
      ToolkitObject clip = FirstSoundClip(file, segment, WalkFailure::EndSearch);
      // A sequence without a sound clip doesn't end the search; the next track is tried.
      if (!clip) continue;
      ToolkitObject before = m_hSourceMob;
      DescribeAndFollow(clip, false, false, &name);
      ToolkitObject mob = m_hSourceMob;
      // The old mob is put back until a track of the new one resolves. If none does, the outer
      // loop goes on as though m_hSourceMob had not moved.
      m_hSourceMob = before;
      ScopedIterator tracks(file);
      ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
      for (;;) {
        ToolkitObject soundTrack = nullptr;
        code = omfiMobWalkTracks(tracks.get(), mob, &sound, &soundTrack);
        if (code == OM_ERR_NO_MORE_OBJECTS) break;
        Check(code);
        ToolkitObject resolved = nullptr;
        if (!ResolveSourceClip(file, soundTrack, &resolved) || !resolved) continue;
        // From here the move is final: the mob, the mob ID and, if the track can be described, the
        // track ID now belong to the resolved sound track.
        m_hSourceMob = mob;
        UID mobID{};
        ReadMobName(file, resolved, &mobID);
        m_sourceRef.sourceID = mobID;
        char soundName[256] = {};
        std::uint32_t soundID = 0;
        ToolkitObject soundSegment = nullptr;
        if (omfiTrackDescribe(file, soundTrack, &rate, 255, soundName, &origin, &soundID, &soundSegment) ==
            OM_ERR_NONE)
          m_sourceRef.sourceTrackID = soundID;
        return false;
      }
      continue;
    }
    if (IsOfClass(file, segment, "NEST")) {
      ScopedIterator slots(file);
      ToolkitObject clip = nullptr;
      while (omfiNestWalkSlots(slots.get(), segment, &clip) == OM_ERR_NONE)
        if (IsOfClass(file, clip, "SCLP")) DescribeAndFollow(clip, false, false, &name);
    }
  }
}

// Reads the clip's head, runs the two passes and, if neither gives a channel, looks the media up
// by name and reference. A clip without media is logged and still returns its length, so the track
// keeps its timing.
std::int64_t COMFSourceClip::ReadTopLevelClip() {
  ToolkitFile* file = m_hFile;
  std::string name = ReadClipHead(m_hObject, true);
  // Saved before the steps below can change the start, so the log shows the value read from the
  // clip.
  const double startForLog = static_cast<double>(m_sourceRef.startTime);
  // Has to come before FirstPass, which doesn't add the start again for a master mob.
  AddMasterTrackStart(m_hSourceMob);
  std::int32_t trackCount = 0;
  omfiMobCountTracks(file, m_hSourceMob, &trackCount);
  bool found = false;
  // A mob with a single track skips the first pass and goes straight to the second.
  if (trackCount > 1) found = FirstPass(name);
  if (!found) found = SecondPass(name) && m_pChannel;
  if (!found) {
    name = CleanName(name);
    m_pChannel = nullptr;
    // The last try, made with the cleaned name and with whatever reference the passes left behind.
    // The channel is cleared before it, so a null afterwards means that nothing was found.
    LookUpMedia("123", name);
    LogPrintf(1, 0, "%s", name.c_str());
    LogPrintf(1, 0, "%s", MobIDText(m_sourceRef.sourceID).c_str());
  }
  LogPrintf(1, 0, " SC: %x:%d @%.0f", static_cast<unsigned>(HandleBits(m_hSourceMob)),
            static_cast<int>(m_sourceRef.sourceTrackID), startForLog);
  if (!m_pChannel)
    LogPrintf(1, 0, "%s", "Media object missing");
  else if (m_pChannel->m_nSubChannels == 2 && m_pTrack->format().m_pOwnerStereoClipCount)
    ++*m_pTrack->format().m_pOwnerStereoClipCount;
  // The passes may have changed the start time while following references; the clip's own source
  // start is put back for later use.
  m_sourceRef.startTime = m_nSourceStart;
  return m_nLength;
}
