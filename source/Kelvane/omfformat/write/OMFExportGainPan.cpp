// Gain nests: a clip in a nested scope with a mono gain effect (constant level, optional
// envelope) and, for clips with pan points, a mono pan effect as its second input.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfformat/write/OMFExportState.h"

namespace {

// Pan values are stored as fractions of this: 0.5 becomes 16384/32768.
constexpr std::int32_t kPanDenominator = 32768;
constexpr std::int32_t kGainCeiling = 0x3FF00000;

// Creates the definition only when the lookup ran without error and found none. After a lookup
// error the result is whatever the lookup left, possibly null.
ToolkitObject FindOrMakeDefinition(ToolkitFile* file, const std::string& id, const char* name,
                                   const char* description) {
  ToolkitObject definition = nullptr;
  omfErr_t err = OM_ERR_NONE;
  omfiEffectDefFindByID(file, id.c_str(), &definition, &err);
  if (!definition && err == OM_ERR_NONE) omfiEffectDefCreate(file, id.c_str(), name, description, -1, &definition);
  return definition;
}

// The cast cuts towards zero; 0.25 gives 8192 and -0.5 gives -16384.
std::int32_t PanNumerator(float value) { return static_cast<std::int32_t>(value * static_cast<float>(kPanDenominator)); }

// A file whose revision cannot be read counts as not revision 2, and its clips then go in without
// a nest.
bool IsRevision2(ToolkitFile* file) {
  std::int32_t revision = kOmfRev1x;
  return omfsFileGetRevision(file, &revision) == OM_ERR_NONE && revision == kOmfRev2x;
}

// A point's time is stored as a fraction of the clip's length: sample 24000 of 48000 lies at
// 24000/48000, half way.
void AddPoint(ToolkitFile* file, ToolkitObject value, std::int32_t time, omfLength_t length, Rational v,
              ToolkitObject rational) {
  omfiVaryValueAddControlPoint(file, value, Rational{time, static_cast<std::int32_t>(length)}, 0, rational, 8, &v);
}

}  // namespace

Rational GainToRational(double gain) {
  // Values this close to 29.97 come back as 2997/100, past the scaling and the ceiling below.
  if (std::fabs(gain - 29.97) < 0.01) return Rational{2997, 100};
  double x = gain;
  int digits = 0;
  while (x - std::floor(x) > 0.001 && digits < 4) {
    x *= 10.0;
    ++digits;
  }
  const std::int32_t whole = static_cast<std::int32_t>(x);
  const float scaled = static_cast<float>(whole) * 536870912.0f / static_cast<float>(std::pow(10.0, digits));
  double clamped = scaled;
  // Caps the numerator at 1072693248, about 1.998 times the 536870912 that stands for a gain of 1.
  // The two limits also keep the cast below within 32 bits.
  if (clamped > kGainCeiling) clamped = kGainCeiling;
  if (clamped < INT32_MIN) clamped = INT32_MIN;
  return Rational{static_cast<std::int32_t>(clamped), kKvUnityDenominator};
}

// Adds the clip to the track's sequence, either bare or as the first slot of a nest whose second
// slot is the gain effect. st.record and st.writerGain must already belong to this clip. When a
// cancel makes it return OM_ERR_NULLOBJECT, the clip has not been added to the sequence.
omfErr_t AddGainPanNest(COMFExportState& st, ToolkitSimpleTrack* track, ToolkitObject clip, omfLength_t length) {
  const eventRecord& r = *st.record;
  ToolkitFile* file = st.file;

  // 1. Only sound clips are nested.
  ToolkitObject clipKind = nullptr;
  const omfErr_t kindStatus = omfsGetObjRefProp(file, clip, OMFI_CPNT_DataKind, &clipKind);
  omfLength_t clipLength = 0;
  omfiComponentReadLength(file, clip, &clipLength);
  SourceRef ref{};
  omfiSourceClipReadRef(file, clip, &ref);
  char kindName[64] = {};
  // A clip whose kind cannot be read is treated like one that is not sound: it goes in bare and
  // the call succeeds.
  if (!omfsFileIsValid(file) || kindStatus != OM_ERR_NONE || !clipKind ||
      omfiDatakindReadName(file, clipKind, sizeof kindName, kindName) != OM_ERR_NONE ||
      std::strcmp(kindName, kSoundKind) != 0) {
    omfiSequenceAddComponent(file, track->sequence, clip);
    return OM_ERR_NONE;
  }
  // The constant level comes from the state's writer gain; the record's own gains only shape the
  // envelope.
  const Rational level{st.writerGain.numerator, kKvUnityDenominator};
  ToolkitObject rational = nullptr;
  omfErr_t status = OM_ERR_NONE;
  omfiDatakindFindByName(file, "omfi:data:Rational", &rational, &status);
  ToolkitObject constLevel = nullptr;
  omfiConstValueCreate(file, rational, length, 8, &level, &constLevel);

  // 4. The gain envelope.
  ToolkitObject envelope = nullptr;
  const std::uint32_t n = r.gainList.count;
  // An envelope is needed when there are gain points, or when the clip starts at a level other
  // than its clip gain.
  if (n > 0 || r.fStartGain != r.fClipGain) {
    omfiVaryValueCreate(file, rational, length, &envelope);
    const varyValues* firstPoint = r.gainList.head ? &r.gainList.head->item : nullptr;
    // The envelope must begin at time 0. With points at 100 and 400 and a start gain of 0.5, the
    // first value is 0.5; a first point at 0 supplies its own value instead.
    const Rational first = GainToRational(n > 0 && firstPoint->position == 0 ? firstPoint->value : r.fStartGain);
    AddPoint(file, envelope, 0, length, first, rational);
    if (n > 0) {
      CProgressDlg* p = st.progress;
      std::uint32_t keptTotal = 0, keptCount = 0;
      char text[16];
      if (p) {
        // The dialog's byte counters are borrowed to count gain points, so the outer totals are
        // kept here and put back after the loop.
        keptTotal = p->GetTotalBytes();
        keptCount = p->GetByteCount();
        p->SetItemCount(0);
        p->SetByteCount(0);
        p->SetTotalItems(n);
        p->SetTotalBytes(n);
        p->SetCaptionText("Making Gain Control Points", 10);
        std::snprintf(text, sizeof text, "%d", 0);
        p->SetStatusText(text, 0);
        p->SetAbortEnabled(1);
        p->Progress(0);
      }
      std::int32_t i = 0;
      for (auto* node = r.gainList.head; node; node = node->next, ++i) {
        const varyValues& point = node->item;
        const Rational value = GainToRational(point.value);
        // Points are samples from the clip's start, as the effect's times are.
        const std::uint32_t position = static_cast<std::uint32_t>(point.position);
        // Time 0 has been written above, and a second point there would repeat it. Points past the
        // clip's end are left out.
        if (position != 0 && static_cast<omfLength_t>(position) <= length)
          AddPoint(file, envelope, static_cast<std::int32_t>(position), length, value, rational);
        if (p) {
          p->ProgressItemStep(1);
          p->ProgressItem(0);
          std::snprintf(text, sizeof text, "%d", static_cast<int>(i));
          p->SetStatusText(text, 0);
          if (st.IsAborted() || p->GetAbort()) {
            st.SetAborted(1);
            return OM_ERR_NULLOBJECT;
          }
        }
      }
      if (p) {
        p->SetStatusText(r.szMediaLocator, 0);
        p->SetCaptionText("Making Composition Tracks", 8);
        p->SetTotalBytes(keptTotal);
        p->SetByteCount(keptCount);
        p->Progress(0);
        p->ProgressItem(0);
        if (st.IsAborted() || p->GetAbort()) {
          st.SetAborted(1);
          return OM_ERR_NULLOBJECT;
        }
      }
    }
    // Closes the envelope at the clip's end with the last point's value. Without points both ends
    // carry the start gain, which makes a level line.
    const Rational last = GainToRational(n > 0 ? r.gainList.tail->item.value : r.fStartGain);
    AddPoint(file, envelope, static_cast<std::int32_t>(length), length, last, rational);
  }

  // 5. Pan.
  const std::uint32_t m = r.panList.count;
  ToolkitObject panEffect = nullptr;
  const bool rev2 = IsRevision2(file);
  // Clips without pan points get no pan effect, and the gain effect then has the clip as its only
  // input.
  if (m > 0) {
    ToolkitObject definition = FindOrMakeDefinition(file, g_strMonoAudioPan, "Mono Audio Pan",
                                                    "Splits a mono audio stream into a stereo stream");
    omfiEffectCreate(file, track->datakind, length, definition, &panEffect);
    ToolkitObject input = nullptr;
    // Scope 0, slot 1 means one slot back in the same nest: from the gain effect's slot that is
    // the clip.
    omfiScopeRefCreate(file, track->datakind, length, 0, 1, &input);
    omfiEffectAddArgSlot(file, panEffect, -1, input);
    if (rev2) omfsPutArgIDProp(file, panEffect, OMFI_EFFE_BypassOverride, -1);
    float constant = r.panList.head->item.value;
    // With two points, a second one also at position 0 replaces the first: -0.5 and 0.25 both at 0
    // give a constant of 0.25, stored as 8192/32768.
    if (m == 2 && r.panList.head->next->item.position == 0) constant = r.panList.head->next->item.value;
    const Rational constantPan{PanNumerator(constant), kPanDenominator};
    ToolkitObject constPan = nullptr;
    omfiConstValueCreate(file, rational, length, 8, &constantPan, &constPan);
    omfiEffectAddArgSlot(file, panEffect, 1, constPan);
    ToolkitObject points = nullptr;
    omfiVaryValueCreate(file, rational, length, &points);

    // The pan points are also written as text, in a "_USER" attribute holding a list. Its first
    // entry gives the count, and each further entry has a point's position as its name and its pan
    // numerator as its string: 0.5 at sample 4800 becomes "4800" and "16384".
    ToolkitObject user = nullptr, list = nullptr, countAttr = nullptr;
    char text[32];
    omfsObjectCreate(file, "ATTB", &user);
    omfsPutAttrKindProp(file, user, OMFI_ATTB_Kind, 3);
    omfsPutStringProp(file, user, OMFI_ATTB_Name, "_USER");
    omfsObjectCreate(file, "ATTR", &list);
    omfsObjectCreate(file, "ATTB", &countAttr);
    omfsPutAttrKindProp(file, countAttr, OMFI_ATTB_Kind, 2);
    omfsPutStringProp(file, countAttr, OMFI_ATTB_Name, "PanValuesFollow");
    std::snprintf(text, sizeof text, "count=%d", static_cast<int>(m));
    omfsPutStringProp(file, countAttr, OMFI_ATTB_StringAttribute, text);
    omfsAddObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, countAttr);
    for (auto* node = r.panList.head; node; node = node->next) {
      const varyValues& point = node->item;
      ToolkitObject entry = nullptr;
      omfsObjectCreate(file, "ATTB", &entry);
      const std::int16_t stringKind = 2;
      if (!omfsFileHasOpenWriteStream(file))
        omfsPropertyWriteData(file, entry, OMFI_ATTB_Kind, 0, true, omfi_AttrKind, 2, &stringKind);
      std::snprintf(text, sizeof text, "%d", static_cast<int>(point.position));
      omfsPutStringProp(file, entry, OMFI_ATTB_Name, text);
      std::snprintf(text, sizeof text, "%d", static_cast<int>(PanNumerator(point.value)));
      omfsPutStringProp(file, entry, OMFI_ATTB_StringAttribute, text);
      omfsAddObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, entry);
      // The point at the clip's start is the pan the clip begins with: readers take the first
      // point written as that start.
      const std::uint32_t position = static_cast<std::uint32_t>(point.position);
      // Points past the clip's end stay in the text list but get no control point.
      if (static_cast<omfLength_t>(position) <= length)
        AddPoint(file, points, static_cast<std::int32_t>(position), length,
                 Rational{PanNumerator(point.value), kPanDenominator}, rational);
    }
    // One point is told in full by the constant in slot 1; the varying value is attached from two
    // points on.
    if (m > 1) omfiEffectAddArgSlot(file, panEffect, 2, points);
    // The list goes on the effect whatever the count: a list that nothing holds would be left
    // in the file for no reader to find.
    omfsPutObjRefProp(file, user, OMFI_ATTB_ObjAttribute, list);
    omfsObjectAddAttribute(file, panEffect, user);
  }

  // 6. The gain effect.
  ToolkitObject gainDefinition = FindOrMakeDefinition(
      file, g_strMonoAudioGain, "Mono Audio Gain", "Changes the volume of a mono audio stream using a multiplier");
  ToolkitObject gainEffect = nullptr;
  omfiEffectCreate(file, track->datakind, length, gainDefinition, &gainEffect);
  ToolkitObject input = nullptr;
  omfiScopeRefCreate(file, track->datakind, length, 0, 1, &input);
  omfiEffectAddArgSlot(file, gainEffect, -1, input);
  // The pan effect goes in under the same ID as the clip's reference, after it, which makes it the
  // second input.
  if (panEffect) omfiEffectAddArgSlot(file, gainEffect, -1, panEffect);
  omfiEffectAddArgSlot(file, gainEffect, 1, constLevel);
  if (rev2) omfsPutArgIDProp(file, gainEffect, OMFI_EFFE_BypassOverride, -1);
  if (envelope) omfiEffectAddArgSlot(file, gainEffect, 2, envelope);

  // 7. The nest.
  ToolkitObject nest = nullptr;
  if (rev2 && track->datakind && omfsObjectCreate(file, "NEST", &nest) == OM_ERR_NONE &&
      omfiComponentPutKindAndLength(file, nest, track->datakind, length) != OM_ERR_NONE) {
    // A nest that could not be given its kind and length is erased, so that no half-made object
    // stays in the file.
    omfsObjectErase(file, nest);
    nest = nullptr;
  }
  if (nest) {
    // The clip has to be the first slot, because the effects' scope references look one slot back
    // to find it.
    omfiNestAddSlot(file, nest, clip);
    omfiNestAddSlot(file, nest, gainEffect);
    omfiSequenceAddComponent(file, track->sequence, nest);
  } else {
    // Without a nest the clip still plays, unnested and at its own gain.
    omfiSequenceAddComponent(file, track->sequence, clip);
  }
  return OM_ERR_NONE;
}
