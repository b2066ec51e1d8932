// Audio effects met inside a clip's nested scope: their inputs, their gain and pan arguments as
// start and end levels and control points, or the clip of their rendering.
#include <cmath>
#include <cstring>

#include "Kelvane/omfformat/read/EffectDecoder.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "Kelvane/omfformat/read/OMFTrackWalk.h"
#include "common/Log.h"

namespace {

// Turns an audio effect in a clip's nested scope into levels, control points, inputs or a media
// channel. ReadEffectSlot describes the effect and branches on its kind: gain goes to
// ReadGainArguments, an unrecognised kind to ReadEffectRendering, and the rest to the shared
// argument decoder. Constant and varying values have a reader each, which loads stored integers in
// the file's byte order. Results go into the clip's members, so later steps see what earlier ones
// wrote; at the end child components are built if there are both inputs and a level object.
std::int32_t Load32(const std::uint8_t* p, bool bigEndian) {
  std::uint32_t v = bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                              : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  return static_cast<std::int32_t>(v);
}

// Leaves the output alone on a zero denominator. As an example, 3 over 4 gives 0.75.
bool RationalLevel(std::int32_t numerator, std::int32_t denominator, float* level) {
  if (denominator == 0) return false;  // a damaged value sets nothing
  *level = static_cast<float>(numerator) / static_cast<float>(denominator);
  return std::isfinite(*level);
}

}  // namespace

// The two levels change on success alone, but the clip's datakind and length are replaced by the
// value's as soon as it can be described, even if its size is then rejected.
bool COMFSourceClip::ReadConstantValue(ToolkitObject value, float& start, float& end) {
  ToolkitFile* file = m_hFile;
  omfLength_t size = 0;
  omfiDataValueReadSize(file, value, &size);
  std::uint8_t buffer[8] = {};
  std::int32_t bytesRead = 0;
  ToolkitObject datakind = m_hDataKind;
  omfLength_t length = m_nLength;
  if (omfiConstValueDescribe(file, value, &datakind, &length, 8, &bytesRead, buffer) != OM_ERR_NONE) return false;
  m_hDataKind = datakind;
  m_nLength = length;
  const bool big = omfsFileIsBigEndian(file);
  float level = 0.0f;
  // Eight bytes are a numerator followed by a denominator: 1 and 2 give 0.5.
  if (size == 8 && bytesRead == 8) {
    if (!RationalLevel(Load32(buffer, big), Load32(buffer + 4, big), &level)) return false;
  } else if (size == 4 && bytesRead >= 4) {
    // Four bytes hold a scaled integer: 536870912 becomes about 1.0 and 268435456 about 0.5.
    level = static_cast<float>(Load32(buffer, big)) * 1.86264515e-09f;
  } else {
    return false;
  }
  start = end = level;
  return true;
}

// Appends to list without clearing it; start receives the first usable level and end the last. If
// no point can be used, all three stay as they were.
void COMFSourceClip::ReadVaryingValue(ToolkitObject value, CMList<varyValues>& list, float& start, float& end,
                                      bool gainTime) {
  ToolkitFile* file = m_hFile;
  ToolkitObject datakind = nullptr;
  std::int32_t interpolation = 0;
  omfLength_t valueLength = 0;
  omfiVaryValueDescribe(file, value, &datakind, &interpolation, &valueLength);
  ScopedIterator iter(file);
  std::int32_t count = 0;
  omfiVaryValueCountPoints(file, value, &count);
  const RationalU32 sampleRate = m_pTrack->format().m_sampleRate;
  bool first = true;
  for (std::int32_t i = 0; i < count; ++i) {
    ToolkitObject point = nullptr;
    if (omfiVaryValueWalkPoints(iter.get(), value, &point) != OM_ERR_NONE) break;
    omfLength_t size = 0;
    omfiDataValueReadSize(file, point, &size);
    // Points with an unusable size, description or denominator are skipped one by one, so a
    // damaged point does not cost the rest of the curve.
    if (size < 0 || size > 0x7FFFFFFF) continue;
    Rational time{0, 1};
    std::int32_t hint = 0;
    ToolkitObject pointKind = nullptr;
    std::uint8_t buffer[8] = {};
    std::int32_t bytesRead = 0;
    if (omfiControlPointDescribe(file, point, &time, &hint, &pointKind, size < 8 ? static_cast<std::int32_t>(size) : 8,
                                 &bytesRead, buffer) != OM_ERR_NONE)
      continue;
    const bool big = omfsFileIsBigEndian(file);
    float level = 0.0f;
    // Shorter values are taken as a whole number over one.
    std::int32_t numerator = Load32(buffer, big);
    std::int32_t denominator = bytesRead >= 8 ? Load32(buffer + 4, big) : 1;
    if (!RationalLevel(numerator, denominator, &level)) continue;
    std::int64_t position = 0;
    // A time is a fraction of the value's length: 1/4 of 200 edit units is position 50. The
    // product is formed in 128 bits so that it cannot overflow before the division. A denominator
    // that fails the test leaves the point at 0.
    if (gainTime ? time.denominator > 0 : time.denominator != 0)
      position = static_cast<std::int64_t>(static_cast<__int128>(time.numerator) * valueLength / time.denominator);
    // Control-point times run from the start of the effect, which is the start of the clip
    // (under its fade-in too): the points keep those places.
    const std::int64_t samples =
        timing::EditUnitsToSamplesCeiling(static_cast<std::int32_t>(position), m_pTrack->editRate, sampleRate);
    // A first point at sample 480 with level 0.5 yields two entries, at 0 and at 480, both with
    // level 0.5.
    if (first) {
      start = level;
      // The curve starts at the first level; a first point at the start says so already.
      if (samples != 0) list.AddTail(varyValues{0, level});
      first = false;
    }
    end = level;
    list.AddTail(varyValues{static_cast<std::int32_t>(samples), level});
  }
}

// Expects a slot iterator that has not been advanced yet. Start and end gain come from whichever
// gain slot was read last, so slot order matters when an effect has both a constant and a curve.
void COMFSourceClip::ReadGainArguments(ToolkitObject effect, ToolkitIterator* slots) {
  ToolkitFile* file = m_hFile;
  m_gainList.RemoveAll();
  m_panList.RemoveAll();
  ToolkitObject slot = nullptr;
  while (omfiEffectWalkSlots(slots, effect, &slot) == OM_ERR_NONE) {
    omfArgIDType_t argID = 0;
    ToolkitObject value = nullptr;
    Check(omfiEffectSlotDescribe(file, slot, &argID, &value));
    if (argID == 2) {
      if (IsOfClass(file, value, "VVAL")) ReadVaryingValue(value, m_gainList, m_fStartGain, m_fEndGain, true);
    } else if (argID == 1) {
      if (IsOfClass(file, value, "CVAL")) {
        if (ReadConstantValue(value, m_fStartGain, m_fEndGain)) {
          m_hLevel = value;
          // Kept apart from the start gain, which a curve in a later slot may overwrite.
          m_fLevel = m_fStartGain;
        }
      } else if (IsOfClass(file, value, "VVAL")) {
        ReadVaryingValue(value, m_gainList, m_fStartGain, m_fEndGain, false);
      }
    } else if (argID == -1) {
      ToolkitObject panDef = nullptr;
      omfErr_t err = OM_ERR_NONE;
      omfiEffectDefFindByID(file, g_strMonoAudioPan.c_str(), &panDef, &err);
      ToolkitObject datakind = nullptr;
      omfLength_t length = 0;
      ToolkitObject definition = nullptr;
      // The nested effect counts as a pan when its definition is the very object found in this
      // file; otherwise the slot is ignored.
      if (panDef && omfiEffectDescribe(file, value, &datakind, &length, &definition) == OM_ERR_NONE &&
          definition == panDef) {
        for (omfArgIDType_t arg : {1, 2}) {
          ToolkitObject argument = nullptr;
          if (omfiEffectFindSlotByArgID(file, value, arg, &argument) == OM_ERR_NONE && IsOfClass(file, argument, "VVAL"))
            ReadVaryingValue(argument, m_panList, m_fStartPan, m_fEndPan, false);
        }
      }
    }
  }
  // Nothing above sets this input, so it counts if it was recorded before the call.
  if (m_hInputA) m_nInputCount = 1;
}

// Tries the final rendering first and keeps it if its media is found. Otherwise the first source
// clip in a slot with ID -1 replaces it, this time without reading fades.
void COMFSourceClip::ReadEffectRendering(ToolkitObject effect) {
  ToolkitFile* file = m_hFile;
  ToolkitObject rendering = nullptr;
  // The clip's own length is read but dropped here, leaving the effect's length in m_nLength.
  auto takeClip = [&](ToolkitObject clip, bool readFades) {
    ToolkitObject datakind = nullptr;
    omfLength_t length = 0;
    if (omfiSourceClipDescribe(file, clip, &datakind, &length, &m_sourceRef) == OM_ERR_NONE) m_hDataKind = datakind;
    ToolkitObject mob = nullptr;
    if (omfiSourceClipFollowRef(file, clip, &mob) == OM_ERR_NONE) m_hSourceMob = mob;
    if (readFades) ReadFades(clip);
    m_nSourceStart = m_sourceRef.startTime;
    std::string name = ReadMobName(file, m_hSourceMob);
    m_nInputCount = 1;
    m_hInputA = clip;
    // Cleared so that the lookup searches for this clip's media, and so that the check after the
    // final rendering does not see a channel from earlier.
    m_pChannel = nullptr;
    LookUpMedia("12", name);
  };
  if (omfiEffectReadFinalRendering(file, effect, &rendering) == OM_ERR_NONE && IsOfClass(file, rendering, "SCLP")) {
    takeClip(rendering, true);
    if (m_pChannel) return;
  }
  ScopedIterator iter(file);
  ToolkitObject slot = nullptr;
  while (omfiEffectWalkSlots(iter.get(), effect, &slot) == OM_ERR_NONE) {
    omfArgIDType_t argID = 0;
    ToolkitObject value = nullptr;
    Check(omfiEffectSlotDescribe(file, slot, &argID, &value));
    if (argID == -1 && IsOfClass(file, value, "SCLP")) {
      takeClip(value, false);
      return;
    }
  }
}

void COMFSourceClip::ReadEffectSlot(ToolkitObject effect) {
  ToolkitFile* file = m_hFile;
  m_pszKind = "Effect    ";
  omfLength_t length = 0;
  Check(omfiEffectDescribe(file, effect, &m_hDataKind, &length, &m_hEffectDef));
  m_nLength = length;
  char id[64] = {}, name[64] = {}, description[256] = {};
  omfArgIDType_t bypass = 0;
  bool timeWarp = false;
  Check(omfiEffectDefDescribe(file, m_hEffectDef, sizeof id, id, sizeof name, name, sizeof description, description,
                              &bypass, &timeWarp));
  ScopedIterator slots(file);
  std::int32_t slotCount = 0;
  Check(omfiEffectCountSlots(file, effect, &slotCount));

  const int which = EffectKindOf(m_pTrack->format().m_hEffectDefs, m_hEffectDef);
  if (which == kFxMonoAudioGain) {
    ReadGainArguments(effect, slots.get());
  } else if (which < 0) {
    ReadEffectRendering(effect);
  } else {
    // A mixdown's third input takes the level's place; the other kinds hand back a control.
    const bool mixdown = which == kFxMonoAudioMixdown;
    // Filled from the present members and copied back afterwards, so whatever the decoder leaves
    // alone keeps its earlier value.
    EffectArguments args;
    args.inputs[0] = m_hInputA;
    args.inputs[1] = m_hInputB;
    (mixdown ? args.inputs[2] : args.control) = m_hLevel;
    args.inputCount = m_nInputCount;
    DecodeEffectArguments(file, effect, which, kMaxInputs, args);
    m_hInputA = args.inputs[0];
    m_hInputB = args.inputs[1];
    m_hLevel = mixdown ? args.inputs[2] : args.control;
    m_nInputCount = args.inputCount;
    // A constant pan becomes a one-point curve at sample 0 with equal start and end levels.
    if (which == kFxMonoAudioPan && IsOfClass(file, m_hLevel, "CVAL")) {
      float pan = 0.5f;
      float unused = 0.5f;
      if (ReadConstantValue(m_hLevel, pan, unused)) {
        m_fStartPan = m_fEndPan = pan;
        m_panList.AddTail(varyValues{0, pan});
      }
    }
  }
  // Children are made when there is also a level object to give them as their control. That same
  // object is the third entry, reached when the count is 3.
  if (m_nInputCount != 0 && m_hLevel) {
    const ToolkitObject inputs[kMaxInputs] = {m_hInputA, m_hInputB, m_hLevel};
    // The count comes from outside this method, so it is also capped at the array size.
    for (int i = 0; i < m_nInputCount && i < kMaxInputs; ++i) {
      COMFCpnt* made = Create(m_pTrack, m_nStart, inputs[i]);
      SetInput(i, made);
      if (made) {
        // Each child is read from the clip's own start with no predecessor, and gets its control
        // after that.
        made->Read(m_nStart, nullptr);
        made->SetControl(m_hLevel);
      }
    }
  }
}
