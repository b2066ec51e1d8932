// Reading a source clip: its reference is followed through nested scopes, selectors, sequences,
// composition mobs and master mobs to the media channel that the media pass registered.
#include <cstring>

#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"

namespace {

// The track describe calls pass 255, one less than this, so a name that fills the limit still
// leaves the last byte of the zeroed buffer as its terminator.
constexpr std::size_t kNameBytes = 256;

// A failing count is not reported: the zero set here is returned unless the call has written
// something else.
std::int32_t TrackCount(ToolkitFile* file, ToolkitObject mob) {
  std::int32_t count = 0;
  omfiMobCountTracks(file, mob, &count);
  return count;
}

}  // namespace

COMFSourceClip::~COMFSourceClip() { ReleaseInputs(); }

// Nulling each slot lets this run again on the same object, as it does when ReadNest runs before
// the destructor.
void COMFSourceClip::ReleaseInputs() {
  for (COMFCpnt*& input : m_pInputCpnt) {
    delete input;
    input = nullptr;
  }
}

// The old component is deleted before the new one is stored, so `component` must not be the one
// already held. `index` is not checked and must lie in 0 to kMaxInputs - 1. Ownership passes to
// the clip.
void COMFSourceClip::SetInput(int index, COMFCpnt* component) {
  delete m_pInputCpnt[index];
  m_pInputCpnt[index] = component;
}

void COMFSourceClip::ReadFades(ToolkitObject clip) {
  omfLength_t inLength = 0, outLength = 0;
  std::int32_t inType = 0, outType = 0;
  bool inPresent = false, outPresent = false;
  // When the read fails the four members keep what they had: the zeros set by Read, or the fades
  // of an earlier clip of the same nest.
  if (omfiSourceClipReadFades(m_hFile, clip, &inLength, &inType, &inPresent, &outLength, &outType, &outPresent) ==
      OM_ERR_NONE) {
    m_nClipFadeInLength = static_cast<std::int32_t>(inLength);
    m_nClipFadeInType = inType;
    m_nClipFadeOutLength = static_cast<std::int32_t>(outLength);
    m_nClipFadeOutType = outType;
  }
}

void COMFSourceClip::LookUpMedia(const char* keys, const std::string& name) {
  COMFFormatPrivate& format = m_pTrack->format();
  // The order of `keys` is the order of preference, and a channel already held stops the loop
  // before its first try. Callers that want a fresh lookup therefore clear m_pChannel first.
  for (const char* key = keys; *key && !m_pChannel; ++key) {
    switch (*key) {
      case '1':
        m_pChannel = format.m_recordsByMobID[MobIDText(m_sourceRef.sourceID)].m_pChannel;
        break;
      case '2':
        m_pChannel = format.m_recordsBySourceKey[MakeSourceKey(m_hSourceMob, m_sourceRef.sourceTrackID)].m_pChannel;
        break;
      case '3':
        m_pChannel = format.m_recordsByName[name].m_pChannel;
        break;
      case '4':
        // Same mob as key 2, but with track 1 in place of the track the reference names.
        m_pChannel = format.m_recordsBySourceKey[MakeSourceKey(m_hSourceMob, 1)].m_pChannel;
        break;
      default:
        break;
    }
  }
}

// Describes (and with `withLength` takes the length of) a source clip, follows it and reads the
// mob's name; `addStart` adds its start to the accumulated source offset.
SourceRef COMFSourceClip::DescribeAndFollow(ToolkitObject clip, bool withLength, bool addStart, std::string* name) {
  ToolkitObject datakind = nullptr;
  omfLength_t length = 0;
  SourceRef ref = m_sourceRef;
  if (omfiSourceClipDescribe(m_hFile, clip, &datakind, &length, &ref) == OM_ERR_NONE) {
    m_sourceRef = ref;
    if (withLength) {
      m_hDataKind = datakind;
      m_nLength = length;
    }
  }
  ToolkitObject mob = nullptr;
  // A reference that cannot be followed leaves the former source mob in place, and the name below
  // is then read from that one.
  if (omfiSourceClipFollowRef(m_hFile, clip, &mob) == OM_ERR_NONE) m_hSourceMob = mob;
  if (name) *name = ReadMobName(m_hFile, m_hSourceMob);
  if (addStart) m_nSourceStart = WrapAdd(m_nSourceStart, ref.startTime);
  return ref;
}

// A master mob may play its media from inside it. That start counts in the master track's own
// edit rate, while the clip's offset counts in the rate of the track that plays the clip.
void COMFSourceClip::AddMasterStart(std::int64_t start, Rational rate) {
  const Rational track = m_pTrack->editRate;
  // For example, a start of 96000 in a master track at 48000/1, played by a track at 24/1, becomes
  // 48. If either rate has a part that is zero or negative, the start is added unconverted. The
  // test also keeps the casts to unsigned from changing a value.
  if (rate.numerator > 0 && rate.denominator > 0 && track.numerator > 0 && track.denominator > 0)
    start = timing::ConvertToSamples(start, rate,
                                     RationalU32{static_cast<std::uint32_t>(track.numerator),
                                                 static_cast<std::uint32_t>(track.denominator)});
  m_nSourceStart = WrapAdd(m_nSourceStart, start);
}

// The master track that the clip names, when its segment is a clip into the media or a nested
// scope of one.
void COMFSourceClip::AddMasterTrackStart(ToolkitObject master) {
  omfErr_t err = OM_ERR_NONE;
  if (!master || !omfiMobIsMaster(m_hFile, master, &err)) return;
  // The track is found by the clip's source track ID, so m_sourceRef must still be the reference
  // into this master when this is called.
  ToolkitObject track = FindSoundTrack(master);
  Rational rate{0, 1};
  ToolkitObject segment = nullptr;
  if (!track || omfiTrackReadSegment(m_hFile, track, &rate, &segment) != OM_ERR_NONE) return;
  // Read into a local, so that m_sourceRef goes on naming the master's track.
  SourceRef ref{};
  if (ToolkitObject clip = PieceSourceClip(m_hFile, segment); clip && omfiSourceClipReadRef(m_hFile, clip, &ref) == OM_ERR_NONE)
    AddMasterStart(ref.startTime, rate);
}

std::string COMFSourceClip::ReadClipHead(ToolkitObject clip, bool namesClip) {
  ToolkitFile* file = m_hFile;
  omfLength_t length = 0;
  Check(omfiSourceClipDescribe(file, clip, &m_hDataKind, &length, &m_sourceRef));
  m_nLength = length;
  // Restarts the accumulated offset at the clip's own start; whatever the mobs below it add must
  // be added after this call.
  m_nSourceStart = m_sourceRef.startTime;
  Check(omfiSourceClipFollowRef(file, clip, &m_hSourceMob));
  ReadFades(clip);
  omfErr_t err = OM_ERR_NONE;
  m_bStereo = omfiDatakindHasName(file, m_hDataKind, kStereoSoundKind, &err) ? 1 : 0;
  std::string name = ReadMobName(file, m_hSourceMob);
  if (namesClip) {
    // Kept now because m_hSourceMob moves on as the reference is followed further down. A clip
    // that refers to a composition gets no name of its own, even if a master mob lies below it.
    m_hClipMasterMob = omfiMobIsMaster(file, m_hSourceMob, &err) ? m_hSourceMob : nullptr;
    m_strClipName = m_hClipMasterMob ? name : std::string();
  }
  return name;
}

std::int64_t COMFSourceClip::Read(std::int64_t position, COMFCpnt* previous) {
  m_nClipFadeInLength = m_nClipFadeInType = m_nClipFadeOutLength = m_nClipFadeOutType = 0;
  m_nReference = 0;
  m_nReadPosition = position;
  m_nFadeInLength = previous ? previous->GetFadeLength() : 0;
  // The clip begins earlier by the fade it shares with its predecessor: at position 100 after a
  // fade of 10, it starts at 90.
  m_nStart = WrapSub(position, m_nFadeInLength);
  m_nSourceStart = -1;
  m_nFadeOutLength = 0;
  m_bStereo = 0;
  m_fLevel = 1.0f;
  m_strClipName.clear();
  m_hClipMasterMob = nullptr;
  // The start gain decides for both: 1.5 and 0.5 become 1 and 1, while 0.5 and 1.5 stay as they
  // are.
  if (m_fStartGain > 1.0f) m_fStartGain = m_fEndGain = 1.0f;
  m_pszKind = "SourceClip";
  if (IsOfClass(m_hFile, m_hObject, "NEST")) return ReadNest();
  if (IsOfClass(m_hFile, m_hObject, "SLCT")) {
    ToolkitObject taken = nullptr;
    // The choice replaces the clip's object for good, so a later Read starts from the segment
    // taken. The nest test has already passed, so a nest taken here also goes to ReadTopLevelClip,
    // as does the selector itself when nothing was taken.
    if (TakeSelectorSegment(m_hObject, &taken)) m_hObject = taken;
  }
  return ReadTopLevelClip();
}

bool COMFSourceClip::TakeSelectorSegment(ToolkitObject selector, ToolkitObject* taken) {
  ToolkitFile* file = m_hFile;
  ToolkitObject datakind = nullptr;
  omfLength_t length = 0;
  ToolkitObject selected = nullptr;
  // The selected segment wins whatever its class, provided its data kind is sound; the alternates
  // below must also be source clips.
  if (omfiSelectorDescribe(file, selector, &datakind, &length, &selected) == OM_ERR_NONE &&
      DatakindIs(file, datakind, kSoundKind) && selected) {
    *taken = selected;
    return true;
  }
  ScopedIterator iter(file);
  std::int32_t count = 0;
  omfiSelectorCountAlternates(file, selector, &count);
  bool found = false;
  for (std::int32_t i = 0; i < count; ++i) {
    ToolkitObject alternate = nullptr;
    // The loop is bounded by the count, so a failing step can be skipped without the risk of
    // looping forever.
    if (omfiSelectorWalkAlternates(iter.get(), selector, &alternate) != OM_ERR_NONE || !alternate) continue;
    ToolkitObject kind = nullptr;
    omfLength_t len = 0;
    // The walk goes on after a match, so the last suitable alternate is taken. `taken` is left
    // untouched when there is none.
    if (IsOfClass(file, alternate, "SCLP") && omfiComponentDescribe(file, alternate, &kind, &len) == OM_ERR_NONE &&
        DatakindIs(file, kind, kSoundKind)) {
      *taken = alternate;
      found = true;
    }
  }
  return found;
}

// --- nested scope ----------------------------------------------------------------------------

// A clip inside a nest: its source mob's tracks counted and logged, its media looked up by
// `name`, and what was found logged.
void COMFSourceClip::LookUpNestedMedia(const std::string& name) {
  TrackCount(m_hFile, m_hSourceMob);
  // LookUpMedia does nothing while a channel is held, so without this a clip would keep the
  // channel of the clip before it.
  m_pChannel = nullptr;
  LookUpMedia("1234", name);
  LogPrintf(1, 0, "%s", m_pChannel ? m_pChannel->GetName().c_str() : "");
  LogPrintf(1, 0, "%s", MobIDText(m_sourceRef.sourceID).c_str());
  if (!m_pChannel) LogPrintf(1, 0, "%s", "Media object missing");
}

// Slots are walked in order and write to the same members, so a later slot's clip replaces the
// media, reference and source mob of an earlier one. m_nLength starts as the length of the scope
// and is replaced by that of a clip read in full.
std::int64_t COMFSourceClip::ReadNest() {
  ToolkitFile* file = m_hFile;
  m_nInputCount = 0;
  m_hInputA = m_hInputB = m_hLevel = nullptr;
  ReleaseInputs();
  if (m_pTrack->Is1x()) RaiseOmfError(OM_ERR_NOT_IN_15);
  if (!omfsFileIsValid(file)) RaiseOmfError(OM_ERR_BAD_FHDL);
  if (!m_hObject) RaiseOmfError(OM_ERR_NULLOBJECT);
  omfLength_t length = 0;
  Check(omfiComponentDescribe(file, m_hObject, &m_hDataKind, &length));
  m_nLength = length;
  // A 64-bit integer takes at most 20 characters in base 10, sign included, so 32 leaves room for
  // the terminator.
  char text[32] = {};
  Check(omfsFormatInteger(m_nLength, 10, sizeof text, text));
  LogPrintf(1, 0, "SCOPE  - length %s\n", text);
  LogDatakindName(file, m_hDataKind);

  ScopedIterator iter(file);
  std::int32_t slotCount = 0;
  Check(omfiNestCountSlots(file, m_hObject, &slotCount));
  for (;;) {
    ToolkitObject slot = nullptr;
    omfErr_t code = omfiNestWalkSlots(iter.get(), m_hObject, &slot);
    // The end of the walk arrives as an error code, so it is sorted out before Check sees it.
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    if (IsOfClass(file, slot, "SEQU")) {
      // The sequence needs an iterator of its own, since the outer one is still in the middle of
      // the slots.
      ScopedIterator walk(file);
      ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
      for (;;) {
        omfPosition_t at = 0;
        ToolkitObject clip = nullptr;
        code = omfiSequenceWalkComponents(walk.get(), slot, &sound, &at, &clip);
        if (code == OM_ERR_NO_MORE_OBJECTS) break;
        Check(code);
        if (!IsOfClass(file, clip, "SCLP")) continue;
        omfLength_t len = 0;
        Check(omfiComponentDescribe(file, clip, &m_hDataKind, &len));
        m_nLength = len;
        Check(omfiSourceClipReadRef(file, clip, &m_sourceRef));
        m_nSourceStart = m_sourceRef.startTime;
        Check(omfiSourceClipFollowRef(file, clip, &m_hSourceMob));
        ReadFades(clip);
        m_bStereo = IsStereoDatakind(file, m_hDataKind);
        LookUpNestedMedia(CleanName(ReadMobName(file, m_hSourceMob)));
      }
      walk.Destroy();
    } else if (IsOfClass(file, slot, "NEST")) {
      ScopedIterator inner(file);
      std::int32_t innerCount = 0;
      Check(omfiNestCountSlots(file, slot, &innerCount));
      for (;;) {
        ToolkitObject clip = nullptr;
        code = omfiNestWalkSlots(inner.get(), slot, &clip);
        if (code == OM_ERR_NO_MORE_OBJECTS) break;
        Check(code);
        if (!IsOfClass(file, clip, "SCLP")) continue;
        LookUpNestedMedia(CleanName(ReadClipHead(clip, false)));
      }
    } else if (IsOfClass(file, slot, "SLCT")) {
      ToolkitObject taken = nullptr;
      // Without a segment to take, the whole read ends: later slots are not visited and the
      // accumulated offset is not copied back to m_sourceRef.
      if (!TakeSelectorSegment(slot, &taken)) return -1;
      std::string name;
      DescribeAndFollow(taken, false, false, &name);
      TrackCount(file, m_hSourceMob);
      m_pChannel = nullptr;
      LookUpMedia("1234", name);
      LogPrintf(1, 0, "%s", m_pChannel ? m_pChannel->GetName().c_str() : "");
      LogPrintf(1, 0, "%s", MobIDText(m_sourceRef.sourceID).c_str());
    } else if (IsOfClass(file, slot, "SCLP")) {
      std::string name = ReadClipHead(slot, true);
      omfErr_t err = OM_ERR_NONE;
      // Saved for the log line below, because following the reference overwrites m_sourceRef.
      const double startForLog = static_cast<double>(m_sourceRef.startTime);
      const std::int32_t n = TrackCount(file, m_hSourceMob);
      // Tells whether `name` was replaced on the way down. Only the name that ReadClipHead
      // returned is passed through CleanName.
      bool nameFromDescent = false;
      // This step comes before the master test because it moves m_hSourceMob: a clip that leads
      // through one composition to a master mob is resolved by both blocks in turn.
      if (omfiMobIsComposition(file, m_hSourceMob, &err)) {
        ToolkitObject current = nullptr;
        ScopedIterator tracks(file);
        ToolkitSearchCriteria none = NoCriteria();
        for (std::int32_t i = 0; i < n; ++i) {
          ToolkitObject track = nullptr;
          code = omfiMobWalkTracks(tracks.get(), m_hSourceMob, &none, &track);
          if (code == OM_ERR_NO_MORE_OBJECTS) break;
          Check(code);
          Rational rate{0, 1};
          ToolkitObject segment = nullptr;
          Check(omfiTrackReadSegment(file, track, &rate, &segment));
          char trackName[kNameBytes] = {};
          omfPosition_t origin = 0;
          std::uint32_t id = 0;
          Check(omfiTrackDescribe(file, track, &rate, 255, trackName, &origin, &id, &segment));
          // Set before the ID is compared, so the last track walked serves when none matches. With
          // tracks 1, 2 and 3 and a reference to track 7, track 3 is followed.
          current = segment;
          name = trackName;
          nameFromDescent = true;
          if (id == m_sourceRef.sourceTrackID) break;
        }
        if (current) {
          // Holds a track's segment rather than a mob from here until DescribeAndFollow replaces
          // it with the mob the clip refers to.
          m_hSourceMob = current;
          if (IsOfClass(file, current, "NEST")) {
            ScopedIterator inner(file);
            ToolkitObject clip = nullptr;
            // Each clip of the scope is followed in turn, so the last one decides. Their starts
            // are not added to the offset.
            while (omfiNestWalkSlots(inner.get(), current, &clip) == OM_ERR_NONE)
              if (IsOfClass(file, clip, "SCLP")) DescribeAndFollow(clip, false, false, &name);
          } else if (IsOfClass(file, current, "SCLP")) {
            // The starts add up here: a clip that starts at 30 in a composition whose own clip
            // starts at 12 gives an offset of 42.
            DescribeAndFollow(current, false, true, &name);
            TrackCount(file, m_hSourceMob);
          } else if (IsOfClass(file, current, "SEQU")) {
            ScopedIterator walk(file);
            ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
            omfPosition_t at = 0;
            ToolkitObject clip = nullptr;
            // Only the first sound clip of the sequence is followed, whatever position the outer
            // clip starts at.
            while (omfiSequenceWalkComponents(walk.get(), current, &sound, &at, &clip) == OM_ERR_NONE) {
              if (!IsOfClass(file, clip, "SCLP")) continue;
              DescribeAndFollow(clip, false, false, &name);
              TrackCount(file, m_hSourceMob);
              break;
            }
          }
        }
      }
      if (omfiMobIsMaster(file, m_hSourceMob, &err)) {
        ScopedIterator tracks(file);
        ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
        for (;;) {
          ToolkitObject track = nullptr;
          code = omfiMobWalkTracks(tracks.get(), m_hSourceMob, &sound, &track);
          if (code == OM_ERR_NO_MORE_OBJECTS) break;
          Check(code);
          Rational rate{0, 1};
          ToolkitObject segment = nullptr;
          char trackName[kNameBytes] = {};
          omfPosition_t origin = 0;
          std::uint32_t id = 0;
          Check(omfiTrackDescribe(file, track, &rate, 255, trackName, &origin, &id, &segment));
          // After a descent through a composition this is the track ID of the inner clip, not of
          // the slot's clip. If no track matches, m_sourceRef keeps pointing at the master mob.
          if (id != m_sourceRef.sourceTrackID) continue;
          if (IsOfClass(file, segment, "SCLP")) {
            // The start is not added by DescribeAndFollow because it counts in the master track's
            // rate and has to be converted first. The clip's own length is kept.
            AddMasterStart(DescribeAndFollow(segment, false, false, &name).startTime, rate);
            nameFromDescent = true;
          } else if (IsOfClass(file, segment, "NEST")) {
            ScopedIterator inner(file);
            ToolkitObject clip = nullptr;
            std::int64_t start = 0;
            while (omfiNestWalkSlots(inner.get(), segment, &clip) == OM_ERR_NONE)
              if (IsOfClass(file, clip, "SCLP")) {
                // Overwritten by each clip, not summed: the start added afterwards is that of the
                // last clip, whose reference is also the one kept.
                start = DescribeAndFollow(clip, false, false, &name).startTime;
                nameFromDescent = true;
              }
            AddMasterStart(start, rate);
          }
          // The walk cannot go on after a match: following the segment may have changed both
          // m_hSourceMob, which is being walked, and the track ID compared above.
          break;
        }
      }
      if (!nameFromDescent) name = CleanName(name);
      m_pChannel = nullptr;
      LookUpMedia("1", name);
      // Media without samples ends the read before the weaker keys are tried. The channel stays
      // set, and MakeEvent makes no event for it.
      if (m_pChannel && m_pChannel->m_metrics.nSamples == 0) return 0;
      LookUpMedia("234", name);
      std::string channelName;
      // A channel whose GetName throws an int ends the read with 0, before the offset is copied
      // back.
      try {
        if (m_pChannel) channelName = m_pChannel->GetName();
      } catch (int) {
        return 0;
      }
      LogPrintf(1, 0, "%s", channelName.c_str());
      LogPrintf(1, 0, "%s", MobIDText(m_sourceRef.sourceID).c_str());
      LogPrintf(1, 0, " SC: %x:%d @%.0f", static_cast<unsigned>(HandleBits(m_hSourceMob)),
                static_cast<int>(m_sourceRef.sourceTrackID), startForLog);
      if (!m_pChannel) LogPrintf(1, 0, "%s", "Media object missing");
    } else if (IsOfClass(file, slot, "EFFE")) {
      ReadEffectSlot(slot);
    }
  }
  // GetSourceOffset and MakeSequenceEvents read the offset from m_sourceRef, which by now may hold
  // the start of the last reference followed; the accumulated start takes its place.
  m_sourceRef.startTime = m_nSourceStart;
  return m_nLength;
}
