/*
 * Turns the toolkit objects of a track's sequence into components, and those into events.
 * COMFCpnt::Create chooses a component by the object's four-character class, Read fills in its
 * place, length and fades, and MakeEvent finishes it once the next element is known. Fillers and
 * effects take their fade-in from the predecessor given to Read and their fade-out from the
 * successor given to MakeEvent, so that successor must have been read before. Wrappers are looked
 * through to the component inside them, while transitions and effects own nested components that
 * they create and read themselves.
 */
#include "Kelvane/omfformat/read/OMFComponents.h"

#include <cmath>
#include <cstring>

#include "Kelvane/omfformat/read/EffectDecoder.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "common/Log.h"

namespace {

constexpr const char* kEffectLabel = "Effect    ";
constexpr const char* kFillerLabel = "Filler    ";
constexpr const char* kTransitionLabel = "Transition";

// Wrappers and effects nest components in components; a crafted file must not nest them forever.
constexpr int kMaxCreateDepth = 32;
thread_local int t_createDepth = 0;

// Counts a Create call in progress and takes it back on each way out, a raised error included. A
// copy would count down twice for one count up, hence the deleted copies.
struct DepthGuard {
  DepthGuard() { ++t_createDepth; }
  ~DepthGuard() { --t_createDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// False stands for a stored false as well as for a missing or unreadable value, so callers cannot
// tell them apart. One byte is read, and anything but zero in it is true.
bool ReadBooleanValue(ToolkitFile* file, ToolkitObject obj, omfProperty_t prop) {
  CMProperty property = omfsPropCodeToCMProperty(file, prop);
  CMType type = omfsTypeCodeToCMType(file, omfi_Boolean);
  if (!property || !type || CMTallyValues(obj, property, type) == 0) return false;
  CMValue value = CMUseValue(obj, property, type);
  std::uint8_t flag = 0;
  if (!value || CMGetValueSize(value) < 1 || CMReadValueData(value, &flag, 0, 1) != 1) return false;
  return flag != 0;
}

// A level or pan takes effect only if its Set flag is true; CreateFromWrapper ignores the number
// otherwise.
struct WrapperLevels {
  bool levelSet = false;
  float level = 1.0f;
  bool panSet = false;
  float pan = 0.5f;
};

WrapperLevels ReadWrapperLevels(ToolkitFile* file, ToolkitObject wrapper) {
  WrapperLevels out;
  ScopedIterator iter(file);
  for (;;) {
    omfProperty_t prop = OMFI_NoProperty;
    omfType_t type = omfi_NoTypeGiven;
    // A failure ends the walk just as its normal end does, so the levels found so far are kept and
    // nothing is raised.
    if (omfsObjectWalkProperties(iter.get(), wrapper, &prop, &type) != OM_ERR_NONE) break;
    const char* name = CMGetGlobalName(omfsPropCodeToCMProperty(file, prop));
    if (!name) continue;
    std::int32_t value = 0;
    if (std::strcmp(name, "OMFI:PVOL:MC:LevelSet") == 0) {
      out.levelSet = ReadBooleanValue(file, wrapper, prop);
    } else if (std::strcmp(name, "OMFI:PVOL:MC:Level") == 0) {
      // Fixed point with 29 fraction bits: 536870912 gives 1.0 and 268435456 gives 0.5.
      if (omfsPropertyReadData(file, wrapper, prop, 0, true, omfi_Int32, 4, &value) == OM_ERR_NONE)
        out.level = static_cast<float>(value * std::ldexp(1.0, -29));
    } else if (std::strcmp(name, "OMFI:PVOL:MC:PanSet") == 0) {
      out.panSet = ReadBooleanValue(file, wrapper, prop);
    } else if (std::strcmp(name, "OMFI:PVOL:MC:Pan") == 0) {
      // Pan has 15 fraction bits instead: 16384 gives 0.5, the same value as the default.
      if (omfsPropertyReadData(file, wrapper, prop, 0, true, omfi_Int32, 4, &value) == OM_ERR_NONE)
        out.pan = static_cast<float>(value * std::ldexp(1.0, -15));
    }
  }
  iter.Destroy();
  return out;
}

ToolkitObject TrackSegment(COMFTrackPrivate* track, ToolkitObject mobTrack) {
  ToolkitObject segment = nullptr;
  Check(omfsGetObjRefProp(track->file, mobTrack, track->Is1x() ? OMFI_TRAK_TrackComponent : OMFI_MSLT_Segment,
                          &segment));
  return segment;
}

// The segment of the referenced mob's sound track that a wrapped clip plays; null when none.
ToolkitObject WrappedClipTarget(COMFTrackPrivate* track, ToolkitObject clip) {
  ToolkitFile* file = track->file;
  SourceRef ref{};
  Check(omfiSourceClipReadRef(file, clip, &ref));
  ToolkitObject mob = nullptr;
  Check(omfiSourceClipFollowRef(file, clip, &mob));
  ScopedIterator iter(file);
  ToolkitSearchCriteria criteria = DatakindCriteria(kSoundKind);
  for (;;) {
    ToolkitObject mobTrack = nullptr;
    omfErr_t code = omfiMobWalkTracks(iter.get(), mob, &criteria, &mobTrack);
    if (code == OM_ERR_NO_MORE_OBJECTS) return nullptr;
    Check(code);
    char name[256] = {};
    omfPosition_t origin = 0;
    std::uint32_t id = 0;
    if (omfiTrackReadDescription(file, mobTrack, sizeof name, name, &origin, &id) != OM_ERR_NONE) continue;
    if (id != ref.sourceTrackID) continue;
    Rational rate{0, 1};
    ToolkitObject segment = nullptr;
    Check(omfiTrackReadSegment(file, mobTrack, &rate, &segment));
    // A 1.x track can hold a sequence here, so its first SCLP element stands for the track; a
    // sequence without one gives null, and the wrapper then yields no component.
    if (track->Is1x() && IsOfClass(file, segment, "SEQU")) {
      ScopedIterator walk(file);
      omfPosition_t position = 0;
      ToolkitObject first = nullptr;
      while (omfiSequenceWalkComponents(walk.get(), segment, &criteria, &position, &first) == OM_ERR_NONE) {
        if (IsOfClass(file, first, "SCLP")) return first;
      }
      return nullptr;
    }
    return segment;
  }
}

COMFCpnt* CreateFromWrapper(COMFTrackPrivate* track, std::int64_t position, ToolkitObject wrapper) {
  ToolkitFile* file = track->file;
  LogPrintf(1, 0, "%s", "PVOL");
  if (omfsCountObjRefArrayElems(file, wrapper, OMFI_TRKG_Tracks) < 1) return nullptr;
  const bool checking = omfsFileGetCheckFlag(file);
  // The check flag stays off while the wrapper is taken apart. Restore turns it back on if a Check
  // raises or a return comes early, and only if it was on before.
  omfsFileSetCheckFlag(file, false);
  struct Restore {
    ToolkitFile* file;
    bool on;
    ~Restore() {
      if (on) omfsFileSetCheckFlag(file, true);
    }
  } restore{file, checking};

  const WrapperLevels levels = ReadWrapperLevels(file, wrapper);
  ToolkitObject inner = nullptr;
  Check(omfsGetObjRefArrayElem(file, wrapper, OMFI_TRKG_Tracks, 1, &inner));
  ToolkitObject component = TrackSegment(track, inner);

  ToolkitObject chosen = component;
  bool innerClip = false;
  if (IsOfClass(file, component, "SCLP")) {
    chosen = WrappedClipTarget(track, component);
    if (!chosen) return nullptr;
    innerClip = true;
  } else if (IsOfClass(file, component, "SLCT")) {
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    ToolkitObject selected = nullptr;
    if (omfiSelectorDescribe(file, component, &datakind, &length, &selected) == OM_ERR_NONE) chosen = selected;
  } else if (IsOfClass(file, component, "EQMB")) {
    // The first group track whose segment is an SCLP wins, otherwise the last readable segment:
    // FILL, SCLP, SCLP picks the second, FILL, FILL the last. Elements count from 1, and tracks
    // that cannot be read are passed over.
    const std::int32_t count = omfsCountObjRefArrayElems(file, component, OMFI_TRKG_Tracks);
    ToolkitObject last = nullptr;
    chosen = nullptr;
    for (std::int32_t i = 1; i <= count; ++i) {
      ToolkitObject groupTrack = nullptr;
      if (omfsGetObjRefArrayElem(file, component, OMFI_TRKG_Tracks, i, &groupTrack) != OM_ERR_NONE) continue;
      Rational rate{0, 1};
      ToolkitObject segment = nullptr;
      if (omfiTrackReadSegment(file, groupTrack, &rate, &segment) != OM_ERR_NONE) continue;
      last = segment;
      if (IsOfClass(file, segment, "SCLP")) {
        chosen = segment;
        break;
      }
    }
    if (!chosen) chosen = last;
  }
  // Put back before Create, so that the chosen object is handled under the caller's setting;
  // clearing restore.on keeps the destructor from setting it again.
  if (checking) omfsFileSetCheckFlag(file, true);
  restore.on = false;

  COMFCpnt* made = COMFCpnt::Create(track, position, chosen);
  if (!made) return nullptr;
  if (levels.panSet) made->m_panList.AddTail(varyValues{0, levels.pan});
  if (levels.levelSet) made->m_gainList.AddTail(varyValues{0, levels.level});
  // For a clip inside the wrapper, Create saw the segment in the referenced mob, which settled the
  // component's class. Read works on m_hObject, so a source clip is pointed back at the wrapper's
  // own clip.
  made->m_hObject = innerClip && made->IsSourceClip() ? component : chosen;
  made->m_fStartGain = made->m_fEndGain = levels.levelSet ? levels.level : 1.0f;
  return made;
}

// Sets the links that Read depends on. The component is still unread, and whoever called Create
// owns it.
COMFCpnt* Prepare(COMFCpnt* made, COMFTrackPrivate* track, ToolkitObject object) {
  made->m_hObject = object;
  made->m_hFile = track->file;
  made->m_pTrack = track;
  made->m_fStartGain = made->m_fEndGain = 1.0f;
  return made;
}

}  // namespace

std::uint8_t IsStereoDatakind(ToolkitFile* file, ToolkitObject datakind) {
  return DatakindIs(file, datakind, kStereoSoundKind) ? 1 : 0;
}

COMFCpnt::~COMFCpnt() {
  m_gainList.RemoveAll();
  m_panList.RemoveAll();
}

COMFCpnt* COMFCpnt::Create(COMFTrackPrivate* track, std::int64_t position, ToolkitObject object) {
  if (!object || !track) return nullptr;
  if (t_createDepth >= kMaxCreateDepth) {
    LogPrintf(1, 0, "%s", "Components nested too deeply: the rest is skipped");
    return nullptr;
  }
  DepthGuard depth;
  ToolkitFile* file = track->file;
  // COMFTransition::Read passes -1 with its own TRAN object when a 1.x file has no separate
  // effect. Tested after the class, that object would become another transition instead of an
  // effect.
  if (position == -1) return Prepare(new COMFEffect(), track, object);
  if (IsOfClass(file, object, "TRAN")) return Prepare(new COMFTransition(), track, object);
  if (IsOfClass(file, object, "SCLP")) return Prepare(new COMFSourceClip(), track, object);
  if (IsOfClass(file, object, "FILL")) return Prepare(new COMFFiller(), track, object);
  // What comes back is the component inside the wrapper, already given its m_hObject and gains.
  // Prepare would overwrite both, so only the file and track are set here.
  if (IsOfClass(file, object, "PVOL")) {
    COMFCpnt* made = CreateFromWrapper(track, position, object);
    if (made) {
      made->m_hFile = file;
      made->m_pTrack = track;
    }
    return made;
  }
  if (IsOfClass(file, object, "ECCP")) return nullptr;
  if (IsOfClass(file, object, "EFFE")) return Prepare(new COMFEffect(), track, object);
  if (IsOfClass(file, object, "VVAL")) {
    LogPrintf(1, 0, "%s", "Unprocessed Component VaryingValue");
    return nullptr;
  }
  if (IsOfClass(file, object, "CVAL")) return nullptr;
  if (IsOfClass(file, object, "NEST")) return Prepare(new COMFSourceClip(), track, object);
  if (IsOfClass(file, object, "SREF")) return nullptr;
  if (IsOfClass(file, object, "SLCT")) return Prepare(new COMFSourceClip(), track, object);
  // These are dropped without a word, while classes that reach the lines below are logged by their
  // four characters, or as blanks if the class cannot be read.
  if (IsOfClass(file, object, "SEQU") || IsOfClass(file, object, "TCCP")) return nullptr;
  char classID[4] = {' ', ' ', ' ', ' '};
  if (track->Is1x())
    omfsPropertyReadData(file, object, OMFI_ObjID, 0, false, omfi_ObjectTag, 4, classID);
  else
    omfsPropertyReadData(file, object, OMFI_OOBJ_ObjClass, 0, false, omfi_ClassID, 4, classID);
  LogPrintf(1, 0, "Unprocessed Component type %c%c%c%c", classID[0], classID[1], classID[2], classID[3]);
  return nullptr;
}

void COMFCpnt::LogComponent() {
  char start[19], length[19], end[19];
  if (omfsFormatInteger(m_nStart, 10, sizeof start, start) != OM_ERR_NONE) std::strcpy(start, "*err*");
  if (omfsFormatInteger(m_nLength, 10, sizeof length, length) != OM_ERR_NONE) std::strcpy(length, "*err*");
  if (omfsFormatInteger(WrapAdd(m_nStart, m_nLength), 10, sizeof end, end) != OM_ERR_NONE) std::strcpy(end, "*err*");
  LogPrintf(1, 0, "%s @%s for %s until %s %s", m_pszKind, start, length, end, m_bStereo ? "Stereo" : "");
}

// --- filler ----------------------------------------------------------------------------------

std::int64_t COMFFiller::Read(std::int64_t position, COMFCpnt* previous) {
  // The start moves back over the fade shared with the predecessor: position 1000 after a
  // transition of 30 gives m_nStart 970. Without a predecessor it is the position itself.
  m_nReadPosition = position;
  m_nFadeInLength = previous ? previous->GetFadeLength() : 0;
  m_nStart = WrapSub(position, m_nFadeInLength);
  m_nFadeOutLength = 0;
  m_pszKind = kFillerLabel;
  m_nLength = 0;
  if (m_hFile && m_hObject) {
    omfLength_t length = 0;
    // If the describe fails, the length stays 0 and the filler does not advance the track.
    if (omfiComponentDescribe(m_hFile, m_hObject, &m_hDataKind, &length) == OM_ERR_NONE) m_nLength = length;
  }
  m_bStereo = IsStereoDatakind(m_hFile, m_hDataKind);
  return m_nLength;
}

// A filler makes no event and leaves `out` untouched, so the caller must have set its pointer to
// null beforehand.
std::int64_t COMFFiller::MakeEvent(COMFCpnt* next, CKvOmfEvent**) {
  if (next) m_nFadeOutLength = next->GetFadeLength();
  LogComponent();
  return WrapAdd(m_nStart, m_nLength);
}

std::int64_t COMFFiller::MakeSequenceEvents(COMFCpnt*, CKvOmfEvent**, CKvOmfTrack*, ToolkitObject) {
  return WrapAdd(m_nStart, m_nLength);
}

// --- transition ------------------------------------------------------------------------------

COMFTransition::~COMFTransition() { delete m_pEffect; }

std::int64_t COMFTransition::Read(std::int64_t position, COMFCpnt*) {
  m_nReadPosition = m_nStart = position;
  m_pszKind = kTransitionLabel;
  omfLength_t length = 0;
  omfPosition_t cut = 0;
  ToolkitObject effect = nullptr;
  Check(omfiTransitionDescribe(m_hFile, m_hObject, &m_hDataKind, &length, &cut, &effect));
  m_nLength = length;
  m_nCutPoint = cut;
  m_hEffect = effect;
  // Neighbours learn of the overlap through GetFadeLength, which returns m_nLength and so means
  // nothing until this line has been reached.
  m_nFadeInLength = m_nFadeOutLength = m_nLength;
  m_bStereo = IsStereoDatakind(m_hFile, m_hDataKind);
  m_nFadeType = 0;
  // A repeated Read would otherwise leak the effect of the earlier one.
  delete m_pEffect;
  m_pEffect = nullptr;
  if (m_hEffect)
    m_pEffect = Create(m_pTrack, m_nStart, m_hEffect);
  else if (m_pTrack->Is1x())
    m_pEffect = Create(m_pTrack, -1, m_hObject);
  if (m_pEffect) {
    m_pEffect->Read(m_nStart, nullptr);
    m_nFadeType = m_pEffect->GetFadeType();
  }
  // Negative because a transition overlaps its neighbours: it takes its length off the track's
  // advance instead of adding to it.
  return -m_nLength;
}

std::int64_t COMFTransition::MakeEvent(COMFCpnt*, CKvOmfEvent** out) {
  if (m_pEffect) {
    LogPrintf(1, 0, "%s", "Transition Effect:");
    m_pEffect->MakeEvent(nullptr, out);
  }
  return WrapAdd(m_nStart, m_nLength);
}

std::int64_t COMFTransition::MakeSequenceEvents(COMFCpnt*, CKvOmfEvent**, CKvOmfTrack*, ToolkitObject) {
  return WrapAdd(m_nStart, m_nLength);
}

// --- effect ----------------------------------------------------------------------------------

COMFEffect::~COMFEffect() {
  for (COMFCpnt*& input : m_pInputs) {
    delete input;
    input = nullptr;
  }
}

// The control object's handle itself serves as the fade type. 0 means no control; any other value
// is an address to compare or cast back, not a curve number.
std::int64_t COMFEffect::GetFadeType() {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(m_hControl));
}

std::int64_t COMFEffect::Read(std::int64_t position, COMFCpnt* previous) {
  ToolkitFile* file = m_hFile;
  m_nReadPosition = position;
  m_nFadeInLength = previous ? previous->GetFadeLength() : 0;
  m_nStart = WrapSub(position, m_nFadeInLength);
  m_nFadeOutLength = 0;
  m_bStereo = 0;
  m_pszKind = kEffectLabel;
  omfLength_t length = 0;
  Check(omfiEffectDescribe(file, m_hObject, &m_hDataKind, &length, &m_hDefinition));
  m_nLength = length;
  const bool is2x = !m_pTrack->Is1x();
  if (is2x) {
    if (!omfsFileIsValid(file)) RaiseOmfError(OM_ERR_BAD_FHDL);
    if (!m_hDefinition) RaiseOmfError(OM_ERR_NULLOBJECT);
    char id[64] = {}, name[64] = {}, description[64] = {};
    // The ID must be there or the read raises; a missing name or description just becomes empty.
    Check(omfsGetUniqueNameProp(file, m_hDefinition, OMFI_EDEF_EffectID, id, 63));
    omfErr_t code = omfsGetStringProp(file, m_hDefinition, OMFI_EDEF_EffectName, name, 63);
    if (code == OM_ERR_PROP_NOT_PRESENT)
      name[0] = '\0';
    else
      Check(code);
    code = omfsGetStringProp(file, m_hDefinition, OMFI_EDEF_EffectDescription, description, 63);
    if (code == OM_ERR_PROP_NOT_PRESENT)
      description[0] = '\0';
    else
      Check(code);
    m_strEffectID = id;
    m_strEffectName = name;
    m_strEffectDescription = description;
  }
  m_bStereo = IsStereoDatakind(file, m_hDataKind);
  m_nInputCount = 0;
  for (int i = 0; i < kMaxInputs; ++i) {
    m_hInputs[i] = nullptr;
    delete m_pInputs[i];
    m_pInputs[i] = nullptr;
  }
  m_hControl = nullptr;
  m_bProcessed = 1;
  // A 1.x effect ends here with its length and no inputs, so MakeEvent will make no event for it.
  if (!is2x) return m_nLength;

  const int which = EffectKindOf(m_pTrack->format().m_hEffectDefs, m_hDefinition);
  EffectArguments args;
  DecodeEffectArguments(file, m_hObject, which, kMaxInputs, args);
  for (int i = 0; i < kMaxInputs; ++i) m_hInputs[i] = args.inputs[i];
  m_hControl = args.control;
  m_nInputCount = args.inputCount;
  if (which < 0) m_bProcessed = 0;
  // A constant control of a mono gain or pan replaces the effect's length with its own. It also
  // overwrites m_hDataKind, but m_bStereo was already taken from the effect's kind.
  const bool readConstant = which == kFxMonoAudioGain || which == kFxMonoAudioPan;
  if (readConstant && IsOfClass(file, m_hControl, "CVAL")) {
    omfLength_t size = 0;
    omfiDataValueReadSize(file, m_hControl, &size);
    std::uint8_t buffer[8] = {};
    std::int32_t bytesRead = 0;
    omfLength_t constLength = m_nLength;
    if (omfiConstValueDescribe(file, m_hControl, &m_hDataKind, &constLength, 8, &bytesRead, buffer) == OM_ERR_NONE)
      m_nLength = constLength;
  }
  for (int i = 0; i < m_nInputCount; ++i) {
    // Inputs all begin at the effect's start and have no predecessor, hence no fade-in. One that
    // yields no component stays null and is skipped by MakeEvent.
    m_pInputs[i] = Create(m_pTrack, m_nStart, m_hInputs[i]);
    if (m_pInputs[i]) m_pInputs[i]->Read(m_nStart, nullptr);
  }
  return m_nLength;
}

std::int64_t COMFEffect::MakeEvent(COMFCpnt* next, CKvOmfEvent** out) {
  if (next) m_nFadeOutLength = next->GetFadeLength();
  LogPrintf(1, 0, "%s", m_strEffectName.c_str());
  if (!m_bProcessed) LogPrintf(1, 0, "Unprocessed Effect: %s", m_strEffectID.c_str());
  if (m_nInputCount != 0) {
    LogPrintf(1, 0, "%d Source Clip(s) in Effect", static_cast<int>(m_nInputCount));
    // Every input adds its event to the track; the last one is handed back through `out`.
    CKvOmfEvent* pending = nullptr;
    // Two inputs with events A and B put A on the neutral track and hand B back. Without a neutral
    // track A has no taker and is deleted. Each input is deleted once used, so a second call makes
    // nothing.
    for (int i = 0; i < m_nInputCount; ++i) {
      if (!m_pInputs[i]) continue;
      CKvOmfEvent* made = nullptr;
      m_pInputs[i]->MakeEvent(nullptr, &made);
      delete m_pInputs[i];
      m_pInputs[i] = nullptr;
      if (!made) continue;
      if (pending) {
        if (m_pTrack->neutral)
          m_pTrack->neutral->AddEvent(pending);
        else
          delete pending;
      }
      pending = made;
    }
    if (pending) *out = pending;
  }
  return WrapAdd(m_nStart, m_nLength);
}
