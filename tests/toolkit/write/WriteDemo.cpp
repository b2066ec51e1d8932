/*
 * Writes a small OMF session for the tests, together with the source audio files it refers to.
 * WriteDemoFile drives the Demo helper, which holds the open file, the data kinds and the first
 * failure. The sources come first, because the clips of the composition need the IDs of their
 * master mobs; then come a timecode track and two audio tracks built from fillers, clips, a
 * dissolve and nested effects. Steps go on after a failure so that the file is still closed at the
 * end, and the first error is what the caller gets.
 */
#include "WriteDemo.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

// At 48000 frames per second the first lasts two seconds and the others one second each.
const DemoMedia kDemoMedia[3] = {
    {"Tone AIFC 16", "AIFC", 16, 1, 96000},
    {"Tone AIFC 24", "AIFC", 24, 2, 48000},
    {"Tone WAVE 16", "WAVE", 16, 2, 48000},
};

// The samples are interleaved by channel and stored low byte first. For 24 bits, 2 channels and
// 48000 frames, bps is 3 and the result has 288000 bytes.
std::vector<std::uint8_t> DemoTone(std::int32_t bits, std::int32_t channels, std::int64_t frames) {
  const std::size_t bps = static_cast<std::size_t>((bits + 7) / 8);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * bps);
  std::size_t at = 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (std::int32_t ch = 0; ch < channels; ++ch) {
      // A triangle of period 96 + 24 x channel frames spanning half the range.
      const std::int64_t period = 96 + 24 * ch, phase = i % period;
      const std::int64_t ramp = phase < period / 2 ? phase : period - phase;
      const std::int64_t full = std::int64_t{1} << (bits - 1);
      // With 16 bits and channel 0 the period is 96: phase 0 gives -8192 and phase 48 gives 48 *
      // 32768 / 96 - 8192 = 8192. The cast to unsigned keeps the two's complement bits, so -8192
      // is written as the bytes 00 e0.
      const auto v = static_cast<std::uint32_t>((ramp * full) / period - full / 4);
      for (std::size_t b = 0; b < bps; ++b) out[at++] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  }
  return out;
}

namespace {

// Mobs and audio tracks share this rate, so their lengths and positions count sample frames.
constexpr Rational kRate{48000, 1};

// A 16-bit mono source file beside the OMF file: AIFF (big-endian) or WAVE.
bool WriteSourceFile(const std::string& path, bool wave, std::int64_t frames) {
  const std::vector<std::uint8_t> tone = DemoTone(16, 1, frames);
  const auto data = static_cast<std::uint32_t>(tone.size());
  std::vector<std::uint8_t> h;
  auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
  // Both number writers take the byte order per call, as RIFF wants the low byte first and AIFF
  // the high byte first.
  auto n32 = [&](std::uint32_t v, bool be) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(v >> (8 * (be ? 3 - i : i))));
  };
  auto n16 = [&](std::uint32_t v, bool be) {
    h.push_back(static_cast<std::uint8_t>(be ? v >> 8 : v));
    h.push_back(static_cast<std::uint8_t>(be ? v : v >> 8));
  };
  std::vector<std::uint8_t> samples = tone;
  if (wave) {
    // The RIFF size leaves out its own tag and size field: the header has 44 bytes, hence 36 +
    // data. For 48000 frames the data is 96000 bytes and the size 96036. The later 96000 is the
    // byte rate, 48000 frames of 2 bytes.
    tag("RIFF"), n32(36 + data, false), tag("WAVE"), tag("fmt "), n32(16, false), n16(1, false), n16(1, false);
    n32(48000, false), n32(96000, false), n16(2, false), n16(16, false), tag("data"), n32(data, false);
  } else {
    // The FORM size counts 4 bytes for "AIFF", 26 for the COMM chunk and 16 for the SSND header
    // with its offset and block size, which makes 46 + data.
    tag("FORM"), n32(46 + data, true), tag("AIFF"), tag("COMM"), n32(18, true), n16(1, true);
    n32(static_cast<std::uint32_t>(frames), true), n16(16, true);
    // AIFF stores the sample rate as a ten-byte extended float, which the integer writers above
    // cannot produce.
    const std::uint8_t rate48k[10] = {0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0};
    h.insert(h.end(), rate48k, rate48k + 10);
    tag("SSND"), n32(8 + data, true), n32(0, true), n32(0, true);
    // DemoTone gives the low byte first, so each pair of bytes is swapped for AIFF.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
  }
  h.insert(h.end(), samples.begin(), samples.end());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size();
  // fclose comes first in the condition so that the file is closed after a short write too; a
  // failing close also makes the result false.
  return std::fclose(f) == 0 && ok;
}

std::string Beside(const std::string& path, const char* name) {
  // Either kind of slash ends the directory: "out/demo.omf" with "kick.aif" gives "out/kick.aif".
  // A path without a slash gives the bare name.
  const std::size_t slash = path.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}
// Levels are fractions over this value: kUnity over kUnity leaves the sound as it is, and kUnity /
// 2 halves it.
constexpr std::int32_t kUnity = 1 << 29;

// A gain or pan value at a position counted in frames from the start of the clip.
struct Point {
  omfLength_t position;
  Rational value;
};

// Every step must succeed unless the caller expects a refusal; the first failure is kept.
struct Demo {
  ToolkitFile* file = nullptr;
  omfErr_t failure = OM_ERR_NONE;
  // WriteDemoFile fills both before any helper that builds mobs or effects, since those pass them
  // on to the toolkit.
  ToolkitObject sound = nullptr, rational = nullptr;

  // Tells whether this one call succeeded, for steps that depend on it. A later error never
  // replaces the first one.
  bool Ok(omfErr_t e) {
    if (e != OM_ERR_NONE && failure == OM_ERR_NONE) failure = e;
    return e == OM_ERR_NONE;
  }
  // A call the toolkit must refuse (a property the object's class does not have).
  void Refused(omfErr_t e) {
    // An error is the expected outcome and leaves `failure` alone; a success is recorded as a
    // failure of the demo.
    if (e == OM_ERR_NONE && failure == OM_ERR_NONE) failure = OM_ERR_PROP_NOT_IN_CLASS;
  }

  ToolkitObject Kind(const char* name) {
    ToolkitObject kind = nullptr;
    omfErr_t status = OM_ERR_NONE;
    // The lookup reports through its return value and through `status`, and either one can fail
    // the demo.
    Ok(omfiDatakindFindByName(file, name, &kind, &status));
    Ok(status);
    return kind;
  }

  ToolkitObject Definition(const char* id, const char* name, const char* description) {
    ToolkitObject def = nullptr;
    omfErr_t err = OM_ERR_NONE;
    // Looks for the definition before creating it, so the two gain nests share one definition per
    // effect. A null `def` is what tells that it must be created.
    Ok(omfiEffectDefFindByID(file, id, &def, &err));
    if (!def) Ok(omfiEffectDefCreate(file, id, name, description, -1, &def));
    return def;
  }

  ToolkitObject Track(ToolkitObject mob, std::uint32_t id) {
    ToolkitObject track = nullptr;
    Ok(omfiMobFindTrackByID(file, mob, id, &track));
    return track;
  }

  // A source file described where it lies (reference mode): master and file mob, descriptor,
  // locator, the file mob's empty reference and the master track.
  UID SourceFile(const std::string& omfPath, const char* clipName, const char* channelFile, omfLength_t length) {
    ToolkitObject master = nullptr, fileMob = nullptr, descriptor = nullptr;
    // The name decides the format: "snare.wav" is written as WAVE, while "kick.aif" is written as
    // AIFF and described with the "AIFC" codec.
    const bool wave = std::strstr(channelFile, ".wav") != nullptr;
    const std::string source = Beside(omfPath, channelFile);
    // A source that cannot be written is recorded as a failure, yet the mobs are still built.
    if (!WriteSourceFile(source, wave, length)) Ok(OM_ERR_BADOPEN);
    Ok(omfmMasterMobNew(file, clipName, &master));
    Ok(omfmFileMobCreate(file, channelFile, kRate, wave ? "WAVE" : "AIFC", &fileMob));
    if (Ok(omfsGetObjRefProp(file, fileMob, OMFI_SMOB_MediaDescription, &descriptor))) {
      Ok(omfsPutLengthProp(file, descriptor, OMFI_MDFL_Length, length));
      Ok(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true));
      CMDropObjectUse(descriptor);
    }
    // The size passed on includes the terminating zero of the path.
    Ok(omfmFileMobLinkRawFile(file, fileMob, source.c_str(), static_cast<std::int32_t>(source.size() + 1)));
    Ok(omfmMobAttachMacLocator(file, fileMob, "M-2", channelFile));
    // The reference comes before the physical number, because Track must find track 1 of the file
    // mob. The master track further down is likewise added before it is numbered.
    Ok(omfmMobAddEmptyRef(file, fileMob, 1, length, sound, kRate));
    Ok(omfiTrackPutPhysicalNumber(file, Track(fileMob, 1), 1));
    Ok(omfmMobAddMasterTrack(file, master, sound, 1, 1, "Master Track", fileMob));
    Ok(omfsPutBooleanProp(file, descriptor, OMFI_MDFL_IsOMFI, true));
    Ok(omfiTrackPutPhysicalNumber(file, Track(master, 1), 1));
    UID id{0, 0, 0};
    Ok(omfiMobGetMobID(file, master, &id));
    ToolkitObject found = nullptr;
    // Only the outcome of this lookup matters: it shows that the new master can be found by the ID
    // that the clips will use.
    Ok(omfsFindSourceMobByID(file, id, &found));
    return id;
  }

  // A master mob of its own for a clip named otherwise than its file's first clip.
  UID OwnMaster(UID of, const char* clipName, omfLength_t length) {
    // Follows the source clip on track 1 of the existing master to its file mob and links the new
    // master to that same mob. The two masters thus share one source file, and no audio is written
    // again.
    ToolkitObject master = nullptr, own = nullptr, segment = nullptr, fileMob = nullptr;
    Ok(omfsFindSourceMobByID(file, of, &master));
    Ok(omfiTrackReadSegment(file, Track(master, 1), nullptr, &segment));
    Ok(omfiSourceClipFollowRef(file, segment, &fileMob));
    Ok(omfmMasterMobNew(file, clipName, &own));
    Ok(omfmMobAddMasterTrack(file, own, sound, 1, 1, "Master Track", fileMob));
    // Every track of the new master mob takes the clip's length.
    ToolkitIterator* it = nullptr;
    std::int32_t tracks = 0;
    Ok(omfiMobCountTracks(file, own, &tracks));
    Ok(omfiIterCreate(file, &it));
    // The result that ends the walk is not passed to Ok, since reaching the end is reported as
    // something other than OM_ERR_NONE and would count as a failure.
    for (ToolkitObject track = nullptr; omfiMobWalkTracks(it, own, nullptr, &track) == OM_ERR_NONE;) {
      ToolkitObject seg = nullptr;
      if (Ok(omfiTrackReadSegment(file, track, nullptr, &seg))) Ok(omfsPutLengthProp(file, seg, OMFI_CPNT_Length, length));
    }
    omfiIterDestroy(it);
    Ok(omfiTrackPutPhysicalNumber(file, Track(own, 1), 1));
    UID id{0, 0, 0};
    Ok(omfiMobGetMobID(file, own, &id));
    return id;
  }

  // Generated audio embedded in the file through a media stream, in blocks as an export copies.
  void EmbeddedSource(const DemoMedia& m) {
    ToolkitObject master = nullptr, fileMob = nullptr;
    ToolkitMedia* media = nullptr;
    Ok(omfmMasterMobNew(file, m.name, &master));
    Ok(omfmFileMobCreate(file, m.name, kRate, m.codec, &fileMob));
    // Without a media handle there is nothing to write to, so this source is given up; the failure
    // is already kept.
    if (!Ok(omfmAudioMediaCreate(file, master, fileMob, kRate, m.bits, m.channels, &media))) return;
    const std::vector<std::uint8_t> tone = DemoTone(m.bits, m.channels, m.frames);
    // Evaluated from left to right: 24 bits and 2 channels give 31 / 8 = 3 bytes, times 2 = 6 per
    // frame.
    const std::int64_t frameBytes = (m.bits + 7) / 8 * m.channels;
    // The last block is shorter: 48000 frames make nine blocks of 5040 and one of 2640.
    for (std::int64_t done = 0; done < m.frames; done += 5040)
      Ok(omfmWriteDataSamples(media, std::min<std::int64_t>(5040, m.frames - done),
                              tone.data() + static_cast<std::size_t>(done * frameBytes)));
    Ok(omfmMediaHandleClose(media));
    Ok(omfiTrackPutPhysicalNumber(file, Track(master, 1), 1));
  }

  // Always refers to track 1, the one SourceFile and OwnMaster give their masters. `start` is the
  // frame in the source where the clip begins.
  ToolkitObject Clip(UID master, omfLength_t length, omfPosition_t start) {
    ToolkitObject clip = nullptr;
    Ok(omfiSourceClipNew(file, sound, length, SourceRef{master, 1, start}, &clip));
    return clip;
  }

  void Filler(ToolkitSimpleTrack* track, omfLength_t length) {
    ToolkitObject filler = nullptr;
    Ok(omfiFillerCreate(file, track->datakind, length, &filler));
    Ok(omfiSequenceAddComponent(file, track->sequence, filler));
  }

  // A cross-fade: a simple mono dissolve whose level runs from 0 to 1.
  void Dissolve(ToolkitSimpleTrack* track, omfLength_t length) {
    ToolkitObject level = nullptr, effect = nullptr, tran = nullptr;
    const Rational from{0, 100}, to{100, 100};
    // Control points sit at fractions of the effect's length, so 0/10000 is its start and
    // 10000/10000 its end. The 8 is the size in bytes of the Rational value passed.
    Ok(omfiVaryValueCreate(file, rational, length, &level));
    Ok(omfiVaryValueAddControlPoint(file, level, Rational{0, 10000}, 0, rational, 8, &from));
    Ok(omfiVaryValueAddControlPoint(file, level, Rational{10000, 10000}, 0, rational, 8, &to));
    ToolkitObject def = Definition("omfi:effect:SimpleMonoAudioDissolve", "Simple Mono Audio Dissolve",
                                   "Combines two mono audio streams using a simple linear equation");
    Ok(omfiEffectCreate(file, track->datakind, length, def, &effect));
    Ok(omfiEffectAddArgSlot(file, effect, -3, level));
    Ok(omfsPutArgIDProp(file, effect, OMFI_EFFE_BypassOverride, -1));
    // The cut point lies in the middle: 500 for a length of 1000. A transition overlaps the
    // components before and after it, so it must be added between them and shortens the sequence
    // by its length.
    Ok(omfiTransitionCreate(file, track->datakind, length, length / 2, effect, &tran));
    Refused(omfsPutArgIDProp(file, tran, OMFI_EDEF_Bypass, -1));
    Ok(omfiSequenceAddComponent(file, track->sequence, tran));
  }

  // The clip in a nest with a gain effect (constant level, optional envelope) and, with pan
  // points, a pan effect with its "_USER" attributes.
  void GainNest(ToolkitSimpleTrack* track, ToolkitObject clip, omfLength_t length, std::int32_t level,
                const std::vector<Point>& gain, const std::vector<Point>& pan) {
    // Builds the parts from the inside out: level, envelope and pan effect first, then the gain
    // effect that takes them, and last the nest with the clip and the gain effect as its slots. An
    // empty `gain` leaves out the envelope, an empty `pan` the pan effect.
    ToolkitObject clipKind = nullptr, constLevel = nullptr, envelope = nullptr, panEffect = nullptr;
    char kindName[64];
    Ok(omfsGetObjRefProp(file, clip, OMFI_CPNT_DataKind, &clipKind));
    Ok(omfiDatakindReadName(file, clipKind, sizeof kindName, kindName));
    const Rational levelValue{level, kUnity};
    Ok(omfiConstValueCreate(file, rational, length, 8, &levelValue, &constLevel));
    if (!gain.empty()) {
      Ok(omfiVaryValueCreate(file, rational, length, &envelope));
      for (const Point& p : gain)
        Ok(omfiVaryValueAddControlPoint(file, envelope, Rational{static_cast<std::int32_t>(p.position),
                                                                 static_cast<std::int32_t>(length)},
                                        0, rational, 8, &p.value));
      // Repeats the last value at the very end of the clip, so the envelope covers the whole
      // length even if its last point lies earlier.
      Ok(omfiVaryValueAddControlPoint(file, envelope, Rational{static_cast<std::int32_t>(length),
                                                               static_cast<std::int32_t>(length)},
                                      0, rational, 8, &gain.back().value));
    }
    if (!pan.empty()) {
      ToolkitObject def = Definition("omfi:effect:MonoAudioPan", "Mono Audio Pan",
                                     "Splits a mono audio stream into a stereo stream");
      ToolkitObject input = nullptr, constPan = nullptr, points = nullptr;
      Ok(omfiEffectCreate(file, track->datakind, length, def, &panEffect));
      // The effect does not hold the clip itself. Its input is a scope reference with scope 0 and
      // slot 1, which means the slot just before in the same nest.
      Ok(omfiScopeRefCreate(file, track->datakind, length, 0, 1, &input));
      Ok(omfiEffectAddArgSlot(file, panEffect, -1, input));
      Ok(omfsPutArgIDProp(file, panEffect, OMFI_EFFE_BypassOverride, -1));
      // The constant carries the first pan point; the varying value takes the points after the
      // start.
      Ok(omfiConstValueCreate(file, rational, length, 8, &pan.front().value, &constPan));
      Ok(omfiEffectAddArgSlot(file, panEffect, 1, constPan));
      Ok(omfiVaryValueCreate(file, rational, length, &points));
      // The pan effect gets the attribute `user`, named "_USER", whose object is `list`. That list
      // holds `count` first and then one entry per point, the structure that PanEffectAttributesOf
      // reads back.
      ToolkitObject user = nullptr, list = nullptr, count = nullptr;
      char text[32];
      Ok(omfsObjectCreate(file, "ATTB", &user));
      Ok(omfsPutAttrKindProp(file, user, OMFI_ATTB_Kind, 3));
      Ok(omfsPutStringProp(file, user, OMFI_ATTB_Name, "_USER"));
      Ok(omfsObjectCreate(file, "ATTR", &list));
      Ok(omfsObjectCreate(file, "ATTB", &count));
      Ok(omfsPutAttrKindProp(file, count, OMFI_ATTB_Kind, 2));
      Ok(omfsPutStringProp(file, count, OMFI_ATTB_Name, "PanValuesFollow"));
      // For the two points of the second track the list reads "PanValuesFollow" with "count=2",
      // "0" with "0", and "96000" with "32768".
      std::snprintf(text, sizeof text, "count=%d", static_cast<int>(pan.size()));
      Ok(omfsPutStringProp(file, count, OMFI_ATTB_StringAttribute, text));
      Ok(omfsAddObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, count));
      for (const Point& p : pan) {
        ToolkitObject entry = nullptr;
        const std::int16_t stringKind = 2;
        Ok(omfsObjectCreate(file, "ATTB", &entry));
        if (!omfsFileHasOpenWriteStream(file))
          Ok(omfsPropertyWriteData(file, entry, OMFI_ATTB_Kind, 0, true, omfi_AttrKind, 2, &stringKind));
        std::snprintf(text, sizeof text, "%d", static_cast<int>(p.position));
        Ok(omfsPutStringProp(file, entry, OMFI_ATTB_Name, text));
        // Only the numerator goes into the text, so the points need a common denominator to be
        // comparable; the demo uses 32768.
        std::snprintf(text, sizeof text, "%d", p.value.numerator);
        Ok(omfsPutStringProp(file, entry, OMFI_ATTB_StringAttribute, text));
        Ok(omfsAddObjRefArrayElem(file, list, OMFI_ATTR_AttrRefs, entry));
        // A point at 0 is already in the constant, and one beyond the clip would give a fraction
        // above 1. Both still have their attribute entry.
        if (p.position > 0 && p.position <= length)
          Ok(omfiVaryValueAddControlPoint(file, points, Rational{static_cast<std::int32_t>(p.position),
                                                                 static_cast<std::int32_t>(length)},
                                          0, rational, 8, &p.value));
      }
      // A single point is a fixed pan, for which the constant is enough.
      if (pan.size() > 1) Ok(omfiEffectAddArgSlot(file, panEffect, 2, points));
      Ok(omfsPutObjRefProp(file, user, OMFI_ATTB_ObjAttribute, list));
      Ok(omfsObjectAddAttribute(file, panEffect, user));
    }
    ToolkitObject def = Definition("omfi:effect:MonoAudioGain", "Mono Audio Gain",
                                   "Changes the volume of a mono audio stream using a multiplier");
    ToolkitObject gainEffect = nullptr, input = nullptr, nest = nullptr;
    Ok(omfiEffectCreate(file, track->datakind, length, def, &gainEffect));
    Ok(omfiScopeRefCreate(file, track->datakind, length, 0, 1, &input));
    Ok(omfiEffectAddArgSlot(file, gainEffect, -1, input));
    // With pan points the gain effect holds the pan effect in a slot of its own, so a reader has
    // to go through the gain effect's slots to find it.
    if (panEffect) Ok(omfiEffectAddArgSlot(file, gainEffect, -1, panEffect));
    Ok(omfiEffectAddArgSlot(file, gainEffect, 1, constLevel));
    Ok(omfsPutArgIDProp(file, gainEffect, OMFI_EFFE_BypassOverride, -1));
    if (envelope) Ok(omfiEffectAddArgSlot(file, gainEffect, 2, envelope));
    Ok(omfsObjectCreate(file, "NEST", &nest));
    Ok(omfiComponentPutKindAndLength(file, nest, track->datakind, length));
    // The clip must be the first slot and the gain effect the second, because the scope references
    // point one slot back.
    Ok(omfiNestAddSlot(file, nest, clip));
    Ok(omfiNestAddSlot(file, nest, gainEffect));
    Ok(omfiSequenceAddComponent(file, track->sequence, nest));
  }

  // The caller has to close the returned handle once the track is filled. The track is opened
  // before it is numbered, since Track looks it up by its ID in the composition.
  ToolkitSimpleTrack* AudioTrack(ToolkitObject comp, std::uint32_t id, const char* name, std::uint32_t physical) {
    ToolkitSimpleTrack* track = nullptr;
    Ok(omfiTrackHandleOpenAudio(file, comp, id, name, kRate, &track));
    Ok(omfiTrackPutPhysicalNumber(file, Track(comp, id), physical));
    return track;
  }
};

}  // namespace

omfErr_t WriteDemoFile(const std::string& path, std::int16_t byteOrder) {
  Demo d;
  // Only a failed creation returns at once, as there is no file to close yet.
  if (omfErr_t e = omfsFileCreateRev2InOrder(path.c_str(), byteOrder, &d.file); e != OM_ERR_NONE) return e;
  // The two picture kinds are not used further, but a failing lookup still counts.
  d.Kind("omfi:data:Picture");
  d.Kind("omfi:data:PictureWithMatte");
  d.sound = d.Kind("omfi:data:Sound");
  d.rational = d.Kind("omfi:data:Rational");

  const UID kick = d.SourceFile(path, "Kick", "kick.aif", 96000);
  const UID snare = d.SourceFile(path, "Snare", "snare.wav", 48000);
  for (const DemoMedia& m : kDemoMedia) d.EmbeddedSource(m);
  const UID kickAlt = d.OwnMaster(kick, "Kick (alt)", 96000);
  // Both audio tracks are filled up to this frame, so they end together.
  constexpr omfLength_t kEnd = 215000;

  ToolkitObject comp = nullptr;
  d.Ok(omfiCompMobCreate(d.file, "Demo Session", &comp));
  ToolkitSimpleTrack* timecode = nullptr;
  d.Ok(omfiTrackHandleOpenTimecode(d.file, comp, Rational{25, 1}, 112, TimecodeValue{90000, 0, 25}, &timecode));
  d.Ok(omfiTrackHandleClose(timecode));

  // Track 1: a gap, a clip with fades dissolving into a clip in a gain nest, the tail.
  ToolkitSimpleTrack* one = d.AudioTrack(comp, 2, "Track 1", 1);
  d.Filler(one, 48000);
  ToolkitObject a = d.Clip(kick, 96000, 0);
  // The fade of 480 frames lasts 10 ms at this rate.
  d.Ok(omfiSourceClipSetFade(d.file, a, 480, kFadeLinearAmp, 0, kFadeNone));
  d.Ok(omfiSequenceAddComponent(d.file, one->sequence, a));
  d.Dissolve(one, 1000);
  d.GainNest(one, d.Clip(snare, 48000, 1000), 48000, kUnity / 2,
             {{0, {kUnity, kUnity}}, {24000, {kUnity / 2, kUnity}}, {48000, {kUnity, kUnity}}},
             {{0, {8192, 32768}}});
  // The parts so far take 48000 + 96000 - 1000 + 48000 = 191000 frames, the dissolve counting as
  // an overlap, so the tail is 24000.
  d.Filler(one, kEnd - 48000 - 96000 + 1000 - 48000);
  d.Ok(omfiTrackHandleClose(one));

  // Track 2: the other master of the same file, panned from left to right, then the tail.
  ToolkitSimpleTrack* two = d.AudioTrack(comp, 3, "Drums", 2);
  // The empty gain list means a constant level without an envelope, and the two pan points run
  // from 0/32768 to 32768/32768.
  d.GainNest(two, d.Clip(kickAlt, 96000, 0), 96000, kUnity, {}, {{0, {0, 32768}}, {96000, {32768, 32768}}});
  d.Ok(omfiTrackHandleAddFiller(two, kEnd - 96000));
  d.Ok(omfiTrackHandleClose(two));

  // A nest that cannot be given its kind is taken out again and leaves nothing behind.
  ToolkitObject failed = nullptr;
  d.Ok(omfsObjectCreate(d.file, "NEST", &failed));
  // A track object stands where a data kind belongs, so the call has to fail.
  d.Refused(omfiComponentPutKindAndLength(d.file, failed, d.Track(comp, 2), 10));
  d.Ok(omfsObjectErase(d.file, failed));

  // Runs after a failure too. The result of the close is returned only if no earlier step failed.
  const omfErr_t closed = omfsFileCloseAndFree(d.file);
  return d.failure != OM_ERR_NONE ? d.failure : closed;
}
