// The walk over one sound track's sequence: each component is made and read, and the one before
// it makes its event once its successor is known.
#include "Kelvane/omfformat/read/OMFTrackWalk.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"
#include "common/TextHelpers.h"

namespace {

// This is 2^29, the scale on which a level of 1.0 is stored. A rational 1/2 becomes 268435456.
constexpr float kUnity29 = 536870912.0f;

// Converting a float outside the target range to an integer is undefined in C++, so the limits are
// tested before the cast, and NaN gives 0. With the 2^29 scale a level of 4/1 reaches 2147483648
// and is held at 2147483647.
std::int32_t ClampToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Builds the number from single bytes, so neither the host's byte order nor the alignment of p
// matters. Bytes 00 00 01 00 give 256 as big-endian and 65536 as little-endian. The shifts are
// done unsigned so that the top byte can't overflow a signed int.
std::int32_t Load32(const std::uint8_t* p, bool bigEndian) {
  std::uint32_t v = bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                              : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  return static_cast<std::int32_t>(v);
}

// A constant track level: a rational of 8 bytes or a 32-bit number over 2^29. False when it
// gives nothing (another size, a zero denominator).
bool ReadTrackLevel(ToolkitFile* file, ToolkitObject value, std::int32_t* numerator) {
  // Only a constant value can become one level for the whole track.
  if (!IsOfClass(file, value, "CVAL")) return false;
  omfLength_t size = 0;
  omfiDataValueReadSize(file, value, &size);
  ToolkitObject datakind = nullptr;
  omfsGetObjRefProp(file, value, OMFI_CPNT_DataKind, &datakind);
  omfLength_t length = 0;
  omfiComponentReadLength(file, value, &length);
  std::uint8_t buffer[8] = {};
  std::int32_t bytesRead = 0;
  if (omfiDataValueReadBytes(file, value, OMFI_CVAL_Value, datakind, 8, &bytesRead, buffer) != OM_ERR_NONE) return false;
  const bool big = omfsFileIsBigEndian(file);
  // The declared size and the bytes really read must agree, otherwise a short read would leave
  // zeros from the buffer in the denominator.
  if (size == 8 && bytesRead == 8) {
    const std::int32_t num = Load32(buffer, big);
    const std::int32_t den = Load32(buffer + 4, big);
    if (den == 0) return false;  // a damaged value changes nothing
    *numerator = ClampToInt32(static_cast<float>(num) / static_cast<float>(den) * kUnity29);
    return true;
  }
  // Four bytes are taken as already scaled by 2^29, so they are not multiplied again. The way
  // through float keeps about 24 significant bits: 16777217 becomes 16777216.
  if (size == 4 && bytesRead >= 4) {
    *numerator = ClampToInt32(static_cast<float>(Load32(buffer, big)));
    return true;
  }
  return false;
}

// Keeps a window of two components in the track's record: previous, already read but still without
// its event, and current, just created. An event needs its successor, so each component is held
// for one step. The walk owns both pointers; m_neutral may be null, and then events are made and
// discarded.
class TrackWalk {
 public:
  TrackWalk(COMFTrack& owner, CKvOmfTrack* neutral) : m_owner(owner), m_rec(*owner.m_pRecord), m_neutral(neutral) {}

  // Frees whatever is still held if the walk ends early; after a full run FlushPrevious has left
  // nothing. The pointers are reset because the record belongs to the COMFTrack and remains after
  // the walk.
  ~TrackWalk() {
    delete m_rec.previous;
    delete m_rec.current;
    m_rec.previous = m_rec.current = nullptr;
  }
  // A copy would share the record, and both destructors would work on the same components.
  TrackWalk(const TrackWalk&) = delete;
  TrackWalk& operator=(const TrackWalk&) = delete;

  void Run();

 private:
  ToolkitFile* file() const { return m_rec.file; }
  void Append(CKvOmfEvent* event, bool cutAndMerge);
  void StepComponent(ToolkitObject component, std::int64_t position);
  bool PreviousMakesEvent();
  // A clip that plays a master mob made of pieces makes one event per piece; false for any other
  // component, which then makes its own event.
  bool MadePieceEvents(COMFCpnt* clip, COMFCpnt* next);
  void HandleTrackPan(ToolkitObject effect);
  // True means that the wrapped sequence was walked and its events are made, so the caller must
  // not create a component for the effect.
  bool HandleTrackGain(ToolkitObject effect);
  void WalkWrapped(ToolkitObject sequence);
  void Progress(bool step);
  // The component still held back at the end of a sequence makes its event.
  void FlushPrevious();

  COMFTrack& m_owner;
  COMFTrackPrivate& m_rec;
  CKvOmfTrack* m_neutral;
};

void TrackWalk::FlushPrevious() {
  // Nothing is held when the sequence was empty or its last component produced none.
  if (!m_rec.previous) return;
  if (!MadePieceEvents(m_rec.previous, nullptr)) {
    CKvOmfEvent* out = nullptr;
    m_rec.previous->MakeEvent(nullptr, &out);
    // Without a successor the event is added as it is, neither cut nor merged.
    Append(out, false);
  }
  delete m_rec.previous;
  m_rec.previous = nullptr;
}

// Takes ownership of the event: it is deleted when there is no track, consumed by a merge, or
// handed to the track. Callers must not use it afterwards.
void TrackWalk::Append(CKvOmfEvent* event, bool cutAndMerge) {
  if (!event) return;
  if (!m_neutral) {
    delete event;
    return;
  }
  if (cutAndMerge) {
    // The cut comes first because the merge compares lengths and would otherwise see the uncut
    // one.
    CutAtSourceEnd(event->record);
    if (MergeIntoLast(*m_neutral, event)) return;
  }
  m_neutral->AddEvent(event);
}

void TrackWalk::Progress(bool step) {
  CProgressDlg* progress = m_owner.m_pProgress;
  if (!progress) return;
  // False sets up the dialog before a walk, true moves it on after a component.
  if (step) {
    progress->ProgressStep();
    progress->ProgressItemStep(1);
    progress->Progress(0);
    progress->ProgressItem(0);
  } else {
    progress->SetStatusText(m_rec.name.c_str(), 0);
    progress->SetCaptionText(m_rec.name.c_str(), 0);
    progress->SetAbortEnabled(0);
    progress->Progress(1);
    progress->ProgressItem(1);
  }
}

void TrackWalk::Run() {
  LogPrintf(1, 0, "Importing Track %s: ID %d at %.2f fps", m_rec.name.c_str(), static_cast<int>(m_rec.trackID),
            m_rec.editRate.denominator ? static_cast<double>(m_rec.editRate.numerator) / m_rec.editRate.denominator : 0.0);
  if (!m_rec.segment) return;
  // Must be set before the walk, since HandleTrackGain uses it to tell whether an effect is the
  // track's only component. The property holding the components depends on the file's format
  // version.
  m_rec.componentCount =
      omfsCountObjRefArrayElems(file(), m_rec.segment, m_rec.Is1x() ? OMFI_SEQU_Sequence : OMFI_SEQU_Components);
  LogPrintf(1, 0, "Track has %d components", static_cast<int>(m_rec.componentCount));
  ScopedIterator iter(file());
  Progress(false);
  for (;;) {
    omfPosition_t position = 0;
    ToolkitObject component = nullptr;
    // Null criteria let components of every kind through, as gaps and effects matter for the
    // timing too.
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), m_rec.segment, nullptr, &position, &component);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    StepComponent(component, position);
  }
  iter.Destroy();
  // The last component has no successor to trigger its event, so it is made here; without this
  // call the track would lose its end.
  FlushPrevious();
}

// Handles one component in a fixed order: track effects, creation, nested expansion, reading, the
// previous component's event, and finally the shift of the window.
void TrackWalk::StepComponent(ToolkitObject component, std::int64_t position) {
  const auto containerID = static_cast<std::int16_t>(omfsObjectGetContainerID(file(), component));
  if (IsOfClass(file(), component, "EFFE")) {
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    ToolkitObject definition = nullptr;
    char id[64] = {}, name[64] = {}, description[256] = {};
    omfArgIDType_t bypass = 0;
    bool timeWarp = false;
    if (omfiEffectDescribe(file(), component, &datakind, &length, &definition) == OM_ERR_NONE &&
        omfiEffectDefDescribe(file(), definition, sizeof id, id, sizeof name, name, sizeof description, description,
                              &bypass, &timeWarp) == OM_ERR_NONE) {
      // A pan effect only sets the track's pan and still becomes a component below. A gain effect
      // does so too, unless it wrapped the whole track.
      if (std::strcmp(name, "Mono Audio Pan") == 0) {
        HandleTrackPan(component);
      } else if (std::strcmp(name, "Mono Audio Gain") == 0) {
        if (HandleTrackGain(component)) component = nullptr;
      }
    }
  }
  m_rec.current = component ? COMFCpnt::Create(&m_rec, position, component) : nullptr;

  if (m_rec.current) {
    NestedOutcome nested = ExpandNestedClip(m_rec, m_rec.current, position, m_rec.previous);
    // The expansion has replaced the component, so it is dropped without being read or logged, and
    // the window isn't shifted here.
    if (nested == NestedOutcome::kExpanded) {
      delete m_rec.current;
      m_rec.current = nullptr;
      return;
    }
  }

  // Current is read before previous makes its event, because MakeEvent takes it as the successor.
  // When current is null, previous makes its event with no successor.
  if (m_rec.current) m_rec.current->Read(position, m_rec.previous);
  if (m_rec.previous) {
    if (PreviousMakesEvent()) {
      CKvOmfEvent* out = nullptr;
      m_rec.previous->MakeEvent(m_rec.current, &out);
      Append(out, true);
    }
    delete m_rec.previous;
    m_rec.previous = nullptr;
  }
  if (m_rec.current) {
    LogComponentLine(containerID, m_rec.current->m_nStart, m_rec.editRate, m_rec.dropFrame != 0,
                     m_rec.current->m_pszKind, m_rec.current->m_nLength);
  }
  // Ownership moves to previous. Current must be cleared, or the destructor would delete the same
  // object twice.
  m_rec.previous = m_rec.current;
  m_rec.current = nullptr;
}

// Follows the clip's reference to a track of a master mob and asks for piece events only if that
// track is a sequence of at least two components. Each failed step returns false without making
// events, so the caller can safely fall back to MakeEvent.
bool TrackWalk::MadePieceEvents(COMFCpnt* component, COMFCpnt* next) {
  if (!component->IsSourceClip()) return false;
  ToolkitObject clip = PieceSourceClip(file(), component->m_hObject);
  SourceRef ref{};
  ToolkitObject mob = nullptr;
  ToolkitObject track = nullptr;
  if (!clip || omfiSourceClipReadRef(file(), clip, &ref) != OM_ERR_NONE ||
      omfiSourceClipFollowRef(file(), clip, &mob) != OM_ERR_NONE)
    return false;
  omfErr_t err = OM_ERR_NONE;
  if (!omfiMobIsMaster(file(), mob, &err) || omfiMobFindTrackByID(file(), mob, ref.sourceTrackID, &track) != OM_ERR_NONE)
    return false;
  Rational rate{0, 1};
  ToolkitObject segment = nullptr;
  std::int32_t pieces = 0;
  if (omfiTrackReadSegment(file(), track, &rate, &segment) != OM_ERR_NONE || !IsOfClass(file(), segment, "SEQU") ||
      omfiSequenceCountComponents(file(), segment, &pieces) != OM_ERR_NONE || pieces < 2)
    return false;
  // The cast relies on the IsSourceClip test at the top. The clip's own start goes along, since
  // the pieces are counted from the start of the master's track.
  static_cast<COMFSourceClip*>(component)->MakePieceEvents(next, m_neutral, segment, ref.startTime);
  return true;
}

// A previous nested scope whose first slot is a sequence of pieces makes one event per piece;
// false when it makes no event of its own.
bool TrackWalk::PreviousMakesEvent() {
  COMFCpnt* previous = m_rec.previous;
  if (MadePieceEvents(previous, m_rec.current)) return false;
  if (!IsOfClass(file(), previous->m_hObject, "NEST")) return true;
  ScopedIterator iter(file());
  std::int32_t slots = 0;
  Check(omfiNestCountSlots(file(), previous->m_hObject, &slots));
  ToolkitObject slot = nullptr;
  // A nested scope with no slot that can be read is left to make its own event.
  if (omfiNestWalkSlots(iter.get(), previous->m_hObject, &slot) != OM_ERR_NONE) return true;
  if (!IsOfClass(file(), slot, "SEQU")) return true;

  std::int32_t n = 0;
  omfiSequenceCountComponents(file(), slot, &n);
  ToolkitSearchCriteria sound = DatakindCriteria(kSoundKind);
  ScopedIterator walk(file());
  omfPosition_t at = 0;
  ToolkitObject first = nullptr;
  ToolkitObject mob = nullptr;
  // Only the first sound component of the slot is followed; it stands for the whole sequence when
  // the mob is chosen.
  if (omfiSequenceWalkComponents(walk.get(), slot, &sound, &at, &first) == OM_ERR_NONE &&
      omfiSourceClipFollowRef(file(), first, &mob) == OM_ERR_NONE) {
    omfsFileSetCheckFlag(file(), false);
    std::int32_t tracks = 0;
    if (omfiMobCountTracks(file(), mob, &tracks) == OM_ERR_NONE) {
      ScopedIterator trackIter(file());
      ToolkitObject track = nullptr;
      if (omfiMobWalkTracks(trackIter.get(), mob, &sound, &track) == OM_ERR_NONE) {
        Rational rate{0, 1};
        char name[256] = {};
        omfPosition_t origin = 0;
        std::uint32_t id = 0;
        ToolkitObject segment = nullptr;
        std::int32_t pieces = 0;
        // A track with a single piece needs no splitting, so events are made here only from two
        // pieces up.
        if (omfiTrackDescribe(file(), track, &rate, sizeof name, name, &origin, &id, &segment) == OM_ERR_NONE &&
            IsOfClass(file(), segment, "SEQU") && omfiSequenceCountComponents(file(), segment, &pieces) == OM_ERR_NONE &&
            pieces > 1) {
          CKvOmfEvent* out = nullptr;
          std::int64_t end = previous->MakeSequenceEvents(m_rec.current, &out, m_neutral, segment);
          if (m_rec.current) {
            // Current was already read with its own position. Both fields are moved to the end of
            // the pieces, so that it starts where they stop.
            m_rec.current->m_nStart = end;
            m_rec.current->m_nReadPosition = end;
          }
        }
      }
    }
  }
  // The answer rests on the component count of the slot's sequence, not on the pieces in the mob:
  // n = 1 gives true, n = 3 gives false.
  return n == 1;
}

void TrackWalk::HandleTrackPan(ToolkitObject effect) {
  ScopedIterator iter(file());
  ToolkitObject slot = nullptr;
  while (omfiEffectWalkSlots(iter.get(), effect, &slot) == OM_ERR_NONE) {
    omfArgIDType_t argID = 0;
    ToolkitObject value = nullptr;
    Check(omfiEffectSlotDescribe(file(), slot, &argID, &value));
    // Argument 1 carries the level; slots with other IDs are passed over.
    if (argID != 1) continue;
    ToolkitObject input = nullptr;
    ToolkitObject pan = nullptr;
    omfiDecodeMonoAudioPan(file(), effect, &input, &pan);
    std::int32_t numerator = 0;
    // The track's pan is written only when the value could be read, so a value that gives nothing
    // leaves the existing pan in place.
    if (m_neutral && !m_rec.Is1x() && ReadTrackLevel(file(), pan, &numerator)) {
      m_neutral->nPanNum = numerator;
      m_neutral->nPanDen = kKvUnityDenominator;
    }
  }
}

bool TrackWalk::HandleTrackGain(ToolkitObject effect) {
  if (!m_rec.Is1x()) omfsCountObjRefArrayElems(file(), effect, OMFI_EFFE_EffectSlots);
  ScopedIterator iter(file());
  ToolkitObject slot = nullptr;
  while (omfiEffectWalkSlots(iter.get(), effect, &slot) == OM_ERR_NONE) {
    omfArgIDType_t argID = 0;
    ToolkitObject value = nullptr;
    Check(omfiEffectSlotDescribe(file(), slot, &argID, &value));
    if (argID == 1) {
      ToolkitObject input = nullptr;
      ToolkitObject gain = nullptr;
      omfiDecodeMonoAudioGain(file(), effect, &input, &gain);
      std::int32_t numerator = 0;
      if (m_neutral && ReadTrackLevel(file(), gain, &numerator)) {
        m_neutral->nGainNum = numerator;
        m_neutral->nGainDen = kKvUnityDenominator;
      }
    } else if (argID == -1 && IsOfClass(file(), value, "SEQU")) {
      // With other components on the track the effect doesn't stand for all of it, and it is
      // handled as an ordinary component. The test also means that no earlier component is held
      // when WalkWrapped starts using the same previous and current.
      if (m_rec.componentCount != 1) return false;
      WalkWrapped(value);
      return true;
    }
  }
  return false;
}

// Walks the sequence inside a gain effect with the same hold-back scheme as Run and StepComponent,
// but without looking for track effects or expanding nested clips.
void TrackWalk::WalkWrapped(ToolkitObject sequence) {
  const std::int32_t n =
      omfsCountObjRefArrayElems(file(), sequence, m_rec.Is1x() ? OMFI_SEQU_Sequence : OMFI_SEQU_Components);
  ScopedIterator iter(file());
  if (CProgressDlg* progress = m_owner.m_pProgress) {
    progress->SetTotalItems(static_cast<std::uint32_t>(n));
    progress->SetItemCount(0);
    progress->SetTotalBytes(static_cast<std::uint32_t>(n));
    progress->SetByteCount(0);
    progress->SetCaptionText(m_rec.name.c_str(), 0);
    progress->SetAbortEnabled(0);
    progress->Progress(1);
    progress->ProgressItem(1);
  }
  const RationalU32 sampleRate = m_rec.format().m_sampleRate;
  for (;;) {
    omfPosition_t position = 0;
    ToolkitObject component = nullptr;
    omfErr_t code = omfiSequenceWalkComponents(iter.get(), sequence, nullptr, &position, &component);
    if (code == OM_ERR_NO_MORE_OBJECTS) break;
    Check(code);
    const auto containerID = static_cast<std::int16_t>(omfsObjectGetContainerID(file(), component));
    m_rec.current = COMFCpnt::Create(&m_rec, position, component);
    if (m_rec.current) m_rec.current->Read(position, m_rec.previous);
    if (m_rec.previous && !MadePieceEvents(m_rec.previous, m_rec.current)) {
      CKvOmfEvent* out = nullptr;
      m_rec.previous->MakeEvent(m_rec.current, &out);
      if (out && m_rec.current) {
        // The event's audible start lies before its edit point by the length of the ramp up: an
        // edit point of 48000 with a ramp of 480 is logged at sample 47520. The logging comes
        // before the merge, which may delete the event.
        const std::int64_t startSamples =
            static_cast<std::int64_t>(out->record.nEditPoint) - out->record.nRampUpLength;
        LogComponentLine(containerID, timing::SamplesToEditUnits(startSamples, m_rec.editRate, sampleRate),
                         m_rec.editRate, m_rec.dropFrame != 0, m_rec.current->m_pszKind, m_rec.current->m_nLength);
      }
      // A successful merge has deleted the event, so the pointer is cleared to keep Append from
      // adding it.
      if (out && m_neutral && MergeIntoLast(*m_neutral, out)) out = nullptr;
      Append(out, false);
    }
    if (m_rec.previous) {
      delete m_rec.previous;
      m_rec.previous = nullptr;
    }
    if (m_rec.current)
      LogComponentLine(containerID, m_rec.current->m_nStart, m_rec.editRate, m_rec.dropFrame != 0,
                       m_rec.current->m_pszKind, m_rec.current->m_nLength);
    m_rec.previous = m_rec.current;
    m_rec.current = nullptr;
    Progress(true);
  }
  iter.Destroy();
  FlushPrevious();
}

}  // namespace

void LogComponentLine(std::int32_t containerID, std::int64_t frames, Rational editRate, bool drop, const char* kind,
                      std::int64_t length) {
  const std::string timecode =
      timing::TimecodeText(frames, static_cast<std::int16_t>(EditRateToTimecodeFps(editRate)), drop);
  LogPrintf(1, 0, "BentoID=%d at %s %s length=%d", static_cast<int>(containerID), timecode.c_str(), kind,
            static_cast<int>(length));
}

// Shortens an event that would read past the end of its file. With offset 1000, 5000 samples in
// the file and length 4500, the end of 5500 is too far and the length becomes 4000. An offset at
// or beyond the end leaves the length unchanged.
void CutAtSourceEnd(eventRecord& event) {
  const auto offset = static_cast<std::uint32_t>(event.nDatasetOffset);
  const auto samples = static_cast<std::uint32_t>(event.nFileSamples);
  const auto length = static_cast<std::uint32_t>(event.nLength);
  if (samples < offset + length && samples > offset) event.nLength = static_cast<std::int32_t>(samples - offset);
}

// Joins an event with the last one when both play the same file, have the same length of more than
// one sample and start almost together. True means that the event was deleted; on false the caller
// still owns it.
bool MergeIntoLast(CKvOmfTrack& track, CKvOmfEvent* event) {
  CKvOmfEvent* last = track.GetLastEvent();
  if (!last || !event) return false;
  const eventRecord& n = event->record;
  eventRecord& l = last->record;
  if (std::strcmp(l.szMediaFileName, n.szMediaFileName) != 0) return false;
  const std::uint32_t s = static_cast<std::uint32_t>(n.nEditPoint) - static_cast<std::uint32_t>(n.nRampUpLength);
  const auto lastEdit = static_cast<std::uint32_t>(l.nEditPoint);
  // The distance must be under 32 samples: with the last edit point at 48000, a start of 48031
  // merges and one of 48032 doesn't.
  if (!(lastEdit < s + 32u && lastEdit > s - 32u)) return false;
  if (!(static_cast<std::uint32_t>(l.nLength) > 1u && l.nLength == n.nLength)) return false;
  // The last event keeps its start and ramp up, and takes its gain and ramp down from the newer
  // one.
  l.fClipGain = n.fClipGain;
  l.nRampDownLength = n.nRampDownLength;
  delete event;
  return true;
}

void COMFTrack::Import(IMediaTrack* pDestination, CKvOmfTrack* pTrack) {
  // Both targets are stored before the walk, because the components are created from this record.
  // The walk is a local, so its destructor releases held components on leaving.
  m_pRecord->destination = pDestination;
  m_pRecord->neutral = pTrack;
  TrackWalk walk(*this, pTrack);
  walk.Run();
}
