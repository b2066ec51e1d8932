// The writer's composition: the composition mob, its timecode track, one audio track per
// description track, and the clips, fillers, dissolves and overlap tracks on them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Kelvane/KvOMfI/ClipTiming.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/timing/Rates.h"
#include "Kelvane/timing/Timecode.h"
#include "Kelvane/omfformat/write/OMFExportState.h"
#include "common/Log.h"

namespace {

// Logging is the whole effect: neither the state nor the run changes, so the caller still has to
// decide whether to go on, return the code or throw.
void LogToolkitFailure(COMFExportState& st, const char* what, omfErr_t code) {
  LogPrintf(1, 0, "%s error=%d  [%s]\n", what, static_cast<int>(code),
            omfsErrorTextWithDetail(code, omfsFileGetSession(st.file)));
}

// A null component is skipped, which lets callers hand over the result of a create call without
// testing it first.
void Append(COMFExportState& st, ToolkitSimpleTrack* track, ToolkitObject cpnt) {
  if (cpnt) omfiSequenceAddComponent(st.file, track->sequence, cpnt);
}

// The clip of the current event: a source clip, or a filler when it names no mob.
omfErr_t NewClip(COMFExportState& st, ToolkitSimpleTrack* track, omfLength_t length, ToolkitObject* clip) {
  *clip = nullptr;
  // A zero prefix marks an event without a source, as SourceFromMediaMap leaves it. The filler has
  // the length the clip would have had, so what follows keeps its place.
  if (st.sourceRef.sourceID.prefix != 0)
    return omfiSourceClipNew(st.file, track->datakind, length, st.sourceRef, clip);
  return omfiFillerCreate(st.file, track->datakind, length, clip);
}

// The event's source: the master mob that the media pass recorded for its file.
bool SourceFromMediaMap(COMFExportState& st) {
  // Cleared first, because the state outlives the event: without this, an event with no map entry
  // would play the mob of the event before it.
  st.sourceRef.sourceID = UID{0, 0, 0};
  auto it = st.mediaMap.find(MediaKey(st, *st.record));
  // No entry, or an empty one, counts as success and leaves the zero ID. Only text that cannot be
  // parsed returns false, and both callers turn that into a failure that ends the run.
  if (it == st.mediaMap.end() || it->second.empty()) return true;
  UID id{0, 0, 0};
  if (!ParseMediaMapText(it->second, &id)) {
    char line[160];
    // The precision of 60 keeps an overlong map text from crowding the clip number out of the
    // 160-byte line.
    std::snprintf(line, sizeof line, "Mob ID text \"%.60s\" of clip %d cannot be read", it->second.c_str(),
                  static_cast<int>(st.ClipID()));
    st.Log(line, 0);
    return false;
  }
  st.sourceRef.sourceID = id;
  return true;
}

// The set holds a name once however many clips are lost under it. WriteComposition reads it after
// the last track and gives one warning per name.
void NoteLostClips(COMFExportState& st, const char* trackName) { st.tracksWithLostClips.insert(trackName); }

// Every fade the user made becomes a dissolve, however short: a de-click fade shorter than a
// video frame is still a fade, and leaving it out would also move its clip by the fade's length.
bool WritesFade(std::int32_t length) { return length > 0; }

// Decodes the current record into the state that placement and the clip builders read, so it has
// to run after st.record is set and before any position is compared. WriteTrack may still adjust
// start, cutIn and fadeIn afterwards.
void ComputeEventValues(COMFExportState& st) {
  eventRecord& r = *st.record;
  const WriterClipTiming t = DecodeClipTiming(r);
  st.cutIn = t.cutIn;
  st.start = t.start;
  st.fadeIn = t.fadeIn;
  st.length = t.length;
  // The offset is changed in the event record itself, not in a copy, so later readers of the
  // record see 0 instead of -1.
  if (r.nDatasetOffset == -1) r.nDatasetOffset = 0;
  st.sourceRef.sourceTrackID = SourceTrackID(st, r);
  st.sourceRef.startTime = t.sourceStart;
  st.samplesPerEditUnit = timing::SamplesPerEditUnit(st.editRate, st.sampleRate);
  st.halfEditUnit = static_cast<std::uint32_t>(st.samplesPerEditUnit / 2);
}

// This only reports; the clip is written at its full length either way. For example, a clip of
// 48000 samples that starts 1000 samples into its source needs 49000, so a file of 48500 samples
// is logged and one of 49000 is not.
void LengthCheck(COMFExportState& st, const char* trackName, std::int16_t fps) {
  const eventRecord& r = *st.record;
  const std::int64_t needed = static_cast<std::int64_t>(st.length) + st.sourceRef.startTime;
  if (static_cast<std::int64_t>(r.nFileSamples) >= needed) return;
  char line[256];
  st.Log("\n", 0);
  st.Log("Insufficient Source Media for this clip!", 1);
  st.Log("\n", 0);
  st.Log("Event Media length is not equal to Actual Media length!", 2);
  st.Log("\n", 0);
  std::string pathLine = std::string("    ") + r.szFullPath.c_str() + "\n";
  st.Log(pathLine.c_str(), 0);
  std::snprintf(line, sizeof line, "The offset into the source file is %d samples.",
                static_cast<int>(st.sourceRef.startTime));
  st.Log(line, 0);
  std::snprintf(line, sizeof line, "That means we need %d samples in the source file.", static_cast<int>(needed));
  st.Log(line, 0);
  std::snprintf(line, sizeof line, "The media length is %d samples.", static_cast<int>(r.nFileSamples));
  st.Log(line, 0);
  st.Log("The Reel name is:  \"\"  ", 0);
  st.Log(trackName, 0);
  st.Log(r.szClipName, 0);
  const std::int64_t frames = ConvertLength(st.editRate, st.sampleRate, 0, st.cutIn);
  st.Log(timing::TimecodeText(frames, fps, st.omf->bDropFrame != 0).c_str(), 0);
}

// A master mob `name` of its own for the clip, with one master track `trackID` on `fileMob`,
// `length` long; its ID becomes the clip's source ID. Failures are logged and the export goes on.
ToolkitObject NewClipMaster(COMFExportState& st, const char* name, std::uint32_t trackID, ToolkitObject fileMob,
                            omfLength_t length) {
  ToolkitObject mob = nullptr;
  omfErr_t code = omfmMasterMobNew(st.file, name, &mob);
  if (code != OM_ERR_NONE) LogToolkitFailure(st, "omfmMasterMobNew", code);
  code = omfmMobAddMasterTrack(st.file, mob, WriterSoundKind(), trackID, trackID, "Master Track", fileMob);
  if (code != OM_ERR_NONE) LogToolkitFailure(st, "omfmMobAddMasterTrack", code);
  // The length is written onto the segments of the new mob's tracks, so this has to follow the
  // call that adds the master track.
  code = PatchTrackLength(st.file, mob, length);
  if (code != OM_ERR_NONE) LogToolkitFailure(st, "PatchTrackLength", code);
  UID id{0, 0, 0};
  code = omfiMobGetMobID(st.file, mob, &id);
  // If the ID cannot be read, the source ID stays as it was, and the clip goes on referring to the
  // mob found for it earlier.
  if (code != OM_ERR_NONE)
    LogToolkitFailure(st, "omfiMobGetMobID", code);
  else
    st.sourceRef.sourceID = id;
  return mob;
}

// Gives the clip a master mob that carries its own name but rests on the same file mob as the
// shared master. NewClipMaster replaces the source ID in the state, so this must run before the
// clip is built. The new mob gets the media's length, not the clip's.
void OwnMasterMob(COMFExportState& st, ToolkitObject master) {
  const eventRecord& r = *st.record;
  ToolkitObject fileMob = nullptr;
  GetFirstTrackSourceClip(st.file, master, &fileMob);
  const std::uint32_t trackID = st.sourceRef.sourceTrackID;
  ToolkitObject own = NewClipMaster(st, r.szClipName, trackID, fileMob, r.nMediaLength);
  ToolkitObject track = nullptr;
  if (own && omfiMobFindTrackByID(st.file, own, trackID, &track) == OM_ERR_NONE && track)
    omfiTrackPutPhysicalNumber(st.file, track, trackID);
}

// A fade-out that the next clip follows at once has no filler for its dissolve to lie on, and a
// dissolve into that clip would fade the clip in: the fade goes on the clip itself.
void KeepFadeOutOnClip(COMFExportState& st, ToolkitObject clip) {
  // The set call below takes both fades together, so the present fade-in is read first and handed
  // back unchanged; otherwise adding the fade-out would wipe it.
  omfLength_t fadeIn = 0, fadeOut = 0;
  std::int32_t inType = 0, outType = 0;
  bool inPresent = false, outPresent = false;
  if (clip) omfiSourceClipReadFades(st.file, clip, &fadeIn, &inType, &inPresent, &fadeOut, &outType, &outPresent);
  const omfErr_t code =
      clip ? omfiSourceClipSetFade(st.file, clip, fadeIn, inType, st.pendingFade, kFadeLinearAmp) : OM_ERR_NULLOBJECT;
  if (code != OM_ERR_NONE) LogToolkitFailure(st, "omfiSourceClipSetFade", code);
  // Cleared even when the call failed: the fade is no longer owed, and a later filler must not add
  // a dissolve for it.
  st.pendingFade = 0;
}

// A track whose fader is not at unity lays its clips in a sequence of their own, the input of
// a gain effect that fills the track: readers take the effect's level as the track's volume.
ToolkitObject BeginTrackVolume(COMFExportState& st, ToolkitSimpleTrack* track, float volume) {
  // Null means that nothing was wrapped, and EndTrackVolume then does nothing. The failure paths
  // below return it too, so a track whose inner sequence cannot be made is written without its
  // volume.
  if (volume == 1.0f || !track) return nullptr;
  ToolkitObject inner = nullptr;
  if (omfsObjectCreate(st.file, "SEQU", &inner) != OM_ERR_NONE || !inner) return nullptr;
  if (omfiComponentPutKindAndLength(st.file, inner, track->datakind, 0) != OM_ERR_NONE) {
    omfsObjectErase(st.file, inner);
    return nullptr;
  }
  // Append goes through track->sequence, so after this swap the clips, fillers and dissolves land
  // in the inner sequence without their writers knowing. The caller must keep the returned outer
  // sequence for EndTrackVolume.
  ToolkitObject outer = track->sequence;
  track->sequence = inner;
  return outer;
}

// Closes what BeginTrackVolume opened. It must come after the last component, padding included,
// because the effect takes the inner sequence's length as read here, and before the track handle
// is closed.
void EndTrackVolume(COMFExportState& st, ToolkitSimpleTrack* track, ToolkitObject outer, float volume) {
  if (!outer) return;
  ToolkitObject inner = track->sequence;
  // The outer sequence goes back into the handle at once, so the track is whole again whichever
  // way the steps below turn out.
  track->sequence = outer;
  ToolkitFile* file = st.file;
  omfLength_t length = 0;
  omfiComponentReadLength(file, inner, &length);
  ToolkitObject rational = nullptr;
  omfErr_t status = OM_ERR_NONE;
  omfiDatakindFindByName(file, "omfi:data:Rational", &rational, &status);
  // The fader becomes a fraction of the unity denominator, cut to a whole numerator: a volume of
  // 0.5 gives half the denominator as numerator.
  const Rational level{static_cast<std::int32_t>(volume * static_cast<float>(kKvUnityDenominator)), kKvUnityDenominator};
  ToolkitObject constLevel = nullptr;
  omfiConstValueCreate(file, rational, length, 8, &level, &constLevel);
  ToolkitObject definition = nullptr;
  omfErr_t err = OM_ERR_NONE;
  // The definition is looked up before it is created, so tracks after the first reuse the one
  // already in the file.
  omfiEffectDefFindByID(file, g_strMonoAudioGain.c_str(), &definition, &err);
  if (!definition && err == OM_ERR_NONE)
    omfiEffectDefCreate(file, g_strMonoAudioGain.c_str(), "Mono Audio Gain",
                        "Changes the volume of a mono audio stream using a multiplier", -1, &definition);
  ToolkitObject effect = nullptr;
  omfiEffectCreate(file, track->datakind, length, definition, &effect);
  // The level comes first: readers stop at the input when they walk it.
  omfErr_t code = effect ? omfiEffectAddArgSlot(file, effect, 1, constLevel) : OM_ERR_NULLOBJECT;
  if (code == OM_ERR_NONE) code = omfiEffectAddArgSlot(file, effect, -1, inner);
  if (code == OM_ERR_NONE) omfsPutArgIDProp(file, effect, OMFI_EFFE_BypassOverride, -1);
  if (code == OM_ERR_NONE) code = omfiSequenceAddComponent(file, outer, effect);
  if (code != OM_ERR_NONE) {
    // The clips still play, at unity.
    LogToolkitFailure(st, "track volume", code);
    omfiSequenceAddComponent(file, outer, inner);
  }
}

// Takes the next track ID and moves the counter on, for main and overlap tracks alike. A failed
// open throws through Check, so callers may use the handle without testing it; WriteTrack closes
// it.
ToolkitSimpleTrack* OpenAudioTrack(COMFExportState& st, const std::string& name) {
  ToolkitSimpleTrack* track = nullptr;
  omfErr_t code = omfiTrackHandleOpenAudio(st.file, st.compMob, static_cast<std::uint32_t>(st.nextTrackID),
                                           name.c_str(), st.sampleRate, &track);
  st.nextTrackID += 1;
  st.Check(code);
  return track;
}

// Lays a clip that collides with the main track on a second track, which has its own position and
// owed fade. The main track's position and pendingFade are left alone, so WriteTrack can go on
// with the next event as if this one were not there.
void OverlapPlacement(COMFExportState& st, const CKvOmfTrack& source) {
  const eventRecord& r = *st.record;
  // The second track is opened at the first collision and kept for the rest of the source track,
  // under the same volume. It therefore takes a track ID only when it is needed.
  if (!st.overlap) {
    st.overlap = OpenAudioTrack(st, std::string(source.szTrackName) + "_Overlap");
    st.overlapOuterSequence = BeginTrackVolume(st, st.overlap, source.fVolume);
  }
  ToolkitObject filler = nullptr;
  // A dissolve overlaps the components on both sides, so the filler must also cover the owed fade.
  // With the position at 1000, a cut-in at 5000 and a fade of 200, the filler is 4200 long: 200
  // under the dissolve and 4000 of gap.
  omfiFillerCreate(st.file, st.overlap->datakind, st.overlapPendingFade - st.overlapPosition + st.cutIn, &filler);
  if (st.overlapPendingFade != 0) AddDissolve(st, st.overlap, st.overlapPendingFade);
  Append(st, st.overlap, filler);
  st.overlapPosition = st.cutIn;
  if (!SourceFromMediaMap(st)) st.Fail(OM_ERR_MOB_NOT_FOUND);
  st.overlapPendingFade = WritesFade(r.nRampDownLength) ? static_cast<std::uint32_t>(r.nRampDownLength) : 0;
  if (WritesFade(r.nRampUpLength)) {
    // A failure here ends the run through the closing exit, whereas WriteTrack notes a failed clip
    // on the main track and carries on.
    if (HandleGainWithRampUp(st, st.overlap) != OM_ERR_NONE) throw WriterClosingExit{false};
  } else {
    AddClip(st, st.overlap);
  }
  st.AbortCheck();
  st.overlapPosition += static_cast<std::uint32_t>(st.length - st.fadeInUsed);
}

// Pads a track to the material end, with the owed fade-out before the filler.
void PadToEnd(COMFExportState& st, ToolkitSimpleTrack* track, std::uint32_t position, std::uint32_t pending) {
  const std::uint32_t end = st.materialEnd + st.trackStart;
  if (position == end && pending == 0) return;
  // The values are unsigned: a position beyond the end would make the subtraction below wrap to a
  // huge length. Clamped, the filler shrinks to just the owed fade.
  position = std::min(position, end);
  ToolkitObject filler = nullptr;
  omfiFillerCreate(st.file, track->datakind, end - position + pending, &filler);
  if (pending != 0) AddDissolve(st, track, pending);
  Append(st, track, filler);
}

// Walks one source track's events in list order and keeps trackPosition at the end of what is
// laid. Each event either abuts, follows a gap, cross-fades with the clip before it, or goes to
// the overlap track. Both tracks are then padded to the material end and closed.
void WriteTrack(COMFExportState& st, CKvOmfTrack& source, std::int16_t fps) {
  st.trackStart = 0;
  st.trackPosition = st.trackStart;
  st.pendingFade = 0;
  st.overlap = nullptr;
  st.overlapOuterSequence = nullptr;
  st.overlapPosition = st.trackStart;
  st.overlapPendingFade = 0;
  st.lastComponent = nullptr;
  CKvOmfEvent* first = nullptr;
  for (auto* e = source.eventList.head; e && !first; e = e->next) first = e->item;
  // Relies on the list holding at least one event with an item; WriteComposition checks this
  // before it calls.
  st.record = &first->record;
  if (CProgressDlg* p = st.progress) {
    p->SetStatusText(st.record->szMediaLocator, 0);
    p->ProgressItemStep(1);
    p->Progress(0);
    p->ProgressItem(0);
  }
  st.AbortCheck();

  // Read before OpenAudioTrack moves the counter on, since the track is looked up by this ID
  // below.
  const std::int32_t trackID = st.nextTrackID;
  st.track = OpenAudioTrack(st, source.szTrackName);
  ToolkitObject mobTrack = nullptr;
  if (omfiMobFindTrackByID(st.file, st.compMob, static_cast<std::uint32_t>(trackID), &mobTrack) == OM_ERR_NONE &&
      mobTrack) {
    // "Track 12" gets physical number 12. Any other name gets its ID less one, so the first track,
    // with ID 2, gets number 1.
    const std::uint32_t number = std::strncmp(source.szTrackName, "Track ", 6) == 0
                                     ? static_cast<std::uint32_t>(std::atoi(source.szTrackName + 6))
                                     : static_cast<std::uint32_t>(trackID - 1);
    omfiTrackPutPhysicalNumber(st.file, mobTrack, number);
  }
  ToolkitObject outerSequence = BeginTrackVolume(st, st.track, source.fVolume);
  ToolkitObject trackClip = nullptr;  // the last clip laid on this track, not on its overlap track

  for (auto* e = source.eventList.head; e; e = e->next) {
    if (!e->item) continue;
    eventRecord& r = e->item->record;
    st.record = &r;
    st.EventProgress(true);
    st.AbortCheck();
    source.nGainNum = static_cast<std::int32_t>(r.fChannelGain * static_cast<float>(kKvUnityDenominator));
    source.nGainDen = kKvUnityDenominator;
    st.writerGain = Rational{source.nGainNum, kKvUnityDenominator};
    ComputeEventValues(st);

    // Forgives a start one sample early: with the track at 48000, a start of 47999 becomes 48000
    // and the clip is not taken for an overlap.
    if (st.start == st.trackPosition - 1) st.start = st.trackPosition;
    if (st.start < st.trackPosition) {
      // A cut-in within two samples of the track's end counts as meeting it, and the fade-in is
      // remeasured to match. With the track at 48000, a start of 47000 and a cut-in of 48001, the
      // cut-in becomes 48000 and the fade-in 1000.
      if (st.cutIn >= st.trackPosition - 2 && st.cutIn <= st.trackPosition + 2) {
        st.cutIn = st.trackPosition;
        st.fadeIn = st.trackPosition - st.start;
      }
      // Evens out a difference of up to two samples between the two fades. The test for at least 2
      // comes first because the subtraction is unsigned.
      if (st.pendingFade >= 2 && st.fadeIn >= st.pendingFade - 2 && st.fadeIn <= st.pendingFade + 2)
        st.fadeIn = st.pendingFade;
      // One dissolve can serve both clips only if the new one cuts in exactly at the track's end
      // and its fade-in equals the owed fade-out. Any other early start cannot be laid in this
      // sequence and goes to the overlap track.
      if (!(st.cutIn == st.trackPosition && st.fadeIn == st.pendingFade)) {
        OverlapPlacement(st, source);
        continue;
      }
    }
    const bool crossFade = st.start < st.trackPosition;
    // Here the clips meet without a cross-fade and no gap filler will follow. This must be settled
    // before pendingFade is overwritten with this clip's own fade-out.
    if (!crossFade && st.pendingFade != 0 && st.cutIn <= st.trackPosition) KeepFadeOutOnClip(st, trackClip);
    if (st.cutIn > st.trackPosition) {
      AddGapFiller(st, st.cutIn - st.trackPosition + st.pendingFade);
      st.trackPosition = st.cutIn;
    }
    if (!SourceFromMediaMap(st)) st.Fail(OM_ERR_MOB_NOT_FOUND);
    ToolkitObject master = nullptr;
    omfErr_t code = omfsFindSourceMobByID(st.file, st.sourceRef.sourceID, &master);
    // Without its master mob, neither this clip nor the rest of the track's events are written.
    // The padding and closing after the loop still run, and the other tracks go on.
    if (code != OM_ERR_NONE) {
      LogToolkitFailure(st, "omfsFindSourceMobByID", code);
      NoteLostClips(st, source.szTrackName);
      break;
    }
    char name[256] = {};
    UID ignored{0, 0, 0};
    if (omfiMobDescribe(st.file, master, &ignored, sizeof name, name) != OM_ERR_NONE) name[0] = '\0';
    // A clip renamed in the session differs from the master mob shared by its source file, and its
    // name would be lost without a mob of its own.
    if (std::strcmp(name, r.szClipName) != 0) OwnMasterMob(st, master);
    LengthCheck(st, source.szTrackName, fps);
    // Replaces the previous clip's fade-out, which by now lies under a gap filler, on the clip
    // itself or in the coming cross-fade. The new value is paid by the next event or by the end
    // padding.
    st.pendingFade = WritesFade(r.nRampDownLength) ? static_cast<std::uint32_t>(r.nRampDownLength) : 0;
    omfErr_t built =
        WritesFade(r.nRampUpLength) ? HandleGainWithRampUp(st, st.track) : AddClip(st, st.track);
    // After a stop, a failed build is not counted as a lost clip, so the user gets no warning for
    // it.
    if (built != OM_ERR_NONE && !st.IsAborted()) NoteLostClips(st, source.szTrackName);
    // Remembered separately because a clip laid on the overlap track also changes lastComponent,
    // and a later fade-out must go on this track's clip.
    trackClip = st.lastComponent;
    // The faded-in part lies under the dissolve, before the cut-in, and adds nothing to the
    // position. From 5000, a clip of 10000 with a fade-in of 1000 ends at 14000. The builders set
    // fadeInUsed, so this has to follow them.
    st.trackPosition += static_cast<std::uint32_t>(st.length - st.fadeInUsed);
  }

  const std::uint32_t end = st.materialEnd + st.trackStart;
  if (!(st.trackPosition == end && st.pendingFade == 0)) {
    if (st.trackPosition > end) st.trackPosition = end;
    AddGapFiller(st, end - st.trackPosition + st.pendingFade);
  }
  EndTrackVolume(st, st.track, outerSequence, source.fVolume);
  omfErr_t closed = omfiTrackHandleClose(st.track);
  st.track = nullptr;
  if (closed != OM_ERR_NONE) LogToolkitFailure(st, "omfiTrackHandleClose", closed);
  if (st.overlap) {
    PadToEnd(st, st.overlap, st.overlapPosition, st.overlapPendingFade);
    EndTrackVolume(st, st.overlap, st.overlapOuterSequence, source.fVolume);
    closed = omfiTrackHandleClose(st.overlap);
    st.overlap = nullptr;
    if (closed != OM_ERR_NONE) LogToolkitFailure(st, "omfiTrackHandleClose", closed);
  }
}

}  // namespace

// Appends only the transition. The caller must have laid the outgoing component already and must
// append the incoming one next, since a transition works between its two neighbours.
void AddDissolve(COMFExportState& st, ToolkitSimpleTrack* track, omfLength_t length) {
  ToolkitObject rational = nullptr;
  omfErr_t status = OM_ERR_NONE;
  omfiDatakindFindByName(st.file, "omfi:data:Rational", &rational, &status);
  ToolkitObject level = nullptr;
  omfiVaryValueCreate(st.file, rational, length, &level);
  // Two control points, at the start and the end of the length, take the level from 0/100 to
  // 100/100: a straight ramp.
  const Rational from{0, 100}, to{100, 100};
  omfiVaryValueAddControlPoint(st.file, level, Rational{0, 10000}, 0, rational, 8, &from);
  omfiVaryValueAddControlPoint(st.file, level, Rational{10000, 10000}, 0, rational, 8, &to);
  ToolkitObject definition = nullptr;
  omfErr_t err = OM_ERR_NONE;
  omfiEffectDefFindByID(st.file, g_strSimpleMonoAudioDissolve.c_str(), &definition, &err);
  if (!definition && err == OM_ERR_NONE)
    omfiEffectDefCreate(st.file, g_strSimpleMonoAudioDissolve.c_str(), "Simple Mono Audio Dissolve",
                        "Combines two mono audio streams using a simple linear equation", -1, &definition);
  ToolkitObject effect = nullptr;
  omfiEffectCreate(st.file, track->datakind, length, definition, &effect);
  // Without an effect or a transition nothing is appended, and the two neighbours simply meet with
  // no dissolve.
  if (!effect) return;
  omfiEffectAddArgSlot(st.file, effect, -3, level);
  omfsPutArgIDProp(st.file, effect, OMFI_EFFE_BypassOverride, -1);
  ToolkitObject transition = nullptr;
  if (omfiTransitionCreate(st.file, track->datakind, length, length / 2, effect, &transition) != OM_ERR_NONE) return;
  // A definition's property on a transition; the toolkit refuses it and the file stays valid.
  omfsPutArgIDProp(st.file, transition, OMFI_EDEF_Bypass, -1);
  Append(st, track, transition);
}

// Sets the same length on the segment of each track in the mob. It stops at the first failure and
// returns that code; tracks already visited keep the new length.
omfErr_t PatchTrackLength(ToolkitFile* file, ToolkitObject mob, omfLength_t length) {
  if (!omfsFileIsValid(file)) return OM_ERR_BAD_FHDL;
  std::int32_t count = 0;
  omfErr_t code = omfiMobCountTracks(file, mob, &count);
  if (code != OM_ERR_NONE) return code;
  ToolkitIterator* iter = nullptr;
  code = omfiIterCreate(file, &iter);
  if (code != OM_ERR_NONE) return code;
  ToolkitSearchCriteria none = NoCriteria();
  for (std::int32_t i = 0; i < count; ++i) {
    ToolkitObject track = nullptr;
    code = omfiMobWalkTracks(iter, mob, &none, &track);
    // A walk that reports success but yields no track is treated as a failure, so that no null
    // track is passed on.
    if (code == OM_ERR_NONE && !track) code = OM_ERR_NULLOBJECT;
    ToolkitObject segment = nullptr;
    if (code == OM_ERR_NONE) code = omfiTrackReadSegment(file, track, nullptr, &segment);
    if (code == OM_ERR_NONE) code = omfsPutLengthProp(file, segment, OMFI_CPNT_Length, length);
    if (code != OM_ERR_NONE) {
      omfiIterDestroy(iter);
      return code;
    }
  }
  omfiIterDestroy(iter);
  return OM_ERR_NONE;
}

// The length passed in must already include the owed fade, which the dissolve takes from the
// filler's front. pendingFade itself stays set; the event loop overwrites it with the next clip's
// fade.
void AddGapFiller(COMFExportState& st, omfLength_t length) {
  ToolkitObject filler = nullptr;
  omfiFillerCreate(st.file, st.track->datakind, length, &filler);
  if (st.pendingFade != 0) AddDissolve(st, st.track, st.pendingFade);
  Append(st, st.track, filler);
  st.lastComponent = filler;
}

omfErr_t AddClip(COMFExportState& st, ToolkitSimpleTrack* track) {
  const eventRecord& r = *st.record;
  st.fadeInUsed = 0;
  const Rational a = GainToRational(r.fStartGain);
  const Rational b = GainToRational(r.fClipGain);
  // Start and clip gain count as equal when they differ by less than a twentieth: for a numerator
  // of 1000, 951 to 1049 pass. A start gain of zero gives an empty range, so even two zero gains
  // take the longer path below.
  const std::int32_t tolerance = a.numerator / 20;
  if (a.numerator - tolerance < b.numerator && b.numerator < a.numerator + tolerance)
    return AddSourceClip(st, track, static_cast<omfLength_t>(st.length));
  ToolkitObject clip = nullptr;
  omfErr_t code = NewClip(st, track, static_cast<omfLength_t>(st.length), &clip);
  if (code != OM_ERR_NONE) {
    LogToolkitFailure(st, "omfiSourceClipNew", code);
    return code;
  }
  st.lastComponent = clip;
  return AddGainPanNest(st, track, clip, static_cast<omfLength_t>(st.length));
}

omfErr_t AddSourceClip(COMFExportState& st, ToolkitSimpleTrack* track, omfLength_t length) {
  const eventRecord& r = *st.record;
  char name[256] = {};
  // The mob's name is only the fallback; a description read from the track itself replaces it
  // below.
  if (omfsGetStringProp(st.file, track->mob, OMFI_MOBJ_Name, name, sizeof name) != OM_ERR_NONE) name[0] = '\0';
  ToolkitObject segment = nullptr;
  if (omfiTrackReadSegment(st.file, track->track, nullptr, &segment) == OM_ERR_NONE) {
    char own[256] = {};
    if (omfiTrackReadDescription(st.file, track->track, sizeof own, own, nullptr, nullptr) == OM_ERR_NONE)
      std::memcpy(name, own, sizeof name);
  }
  ToolkitObject found = nullptr;
  omfErr_t code = omfsFindSourceMobByID(st.file, st.sourceRef.sourceID, &found);
  if (code != OM_ERR_NONE) LogToolkitFailure(st, "omfsFindSourceMobByID", code);
  if (std::strcmp(name, "FXTrack") == 0) {
    // The new mob's ID replaces the source ID in the state, so the clip made below refers to this
    // mob and not to the one just found.
    NewClipMaster(st, "", 1, found, length);
  } else if (std::strcmp(r.szClipName, "DummyFillerRemoveMe") == 0) {
    // A clip of this name is laid as silence of the same length and skips the gain and pan step.
    ToolkitObject filler = nullptr;
    omfiFillerCreate(st.file, track->datakind, length, &filler);
    Append(st, track, filler);
    st.lastComponent = filler;
    return OM_ERR_NONE;
  }
  ToolkitObject clip = nullptr;
  code = NewClip(st, track, length, &clip);
  if (code != OM_ERR_NONE) {
    LogToolkitFailure(st, "omfiSourceClipNew", code);
    return code;
  }
  st.lastComponent = clip;
  return AddGainPanNest(st, track, clip, length);
}

omfErr_t HandleGainWithRampUp(COMFExportState& st, ToolkitSimpleTrack* track) {
  const eventRecord& r = *st.record;
  // WriteTrack and OverlapPlacement subtract this from the clip's length when they move their
  // position on.
  st.fadeInUsed = st.fadeIn;
  // A dissolve needs at least its own length of material before it. With only 500 samples laid and
  // a fade of 800, a filler of 800 goes in first.
  if (st.fadeIn != 0 && (!st.lastComponent || st.trackPosition - st.trackStart < st.fadeIn)) {
    ToolkitObject filler = nullptr;
    omfiFillerCreate(st.file, track->datakind, st.fadeIn, &filler);
    Append(st, track, filler);
    st.lastComponent = filler;
  }
  const omfLength_t length = static_cast<omfLength_t>(st.length);
  // With unit gains and no gain or pan points there is nothing for an effect to do, so the bare
  // clip goes on the track.
  const bool unity = r.fStartGain == 1.0f && r.fClipGain == 1.0f && st.writerGain.numerator == kKvUnityDenominator &&
                     r.gainList.count == 0 && r.panList.count == 0;
  ToolkitObject clip = nullptr;
  if (unity) {
    omfErr_t code = NewClip(st, track, length, &clip);
    if (code != OM_ERR_NONE) {
      if (st.progress) {
        char line[160];
        st.Log("omfiSourceClipNew Failed in HandleGainWithRampUp\n", 0);
        st.Log(omfsErrorText(code), 0);
        const std::string pathLine = std::string("    ") + r.szFullPath.c_str() + "\n";
        st.Log(pathLine.c_str(), 0);
        st.Log("The Reel name is:  \"\"\n", 0);
        std::snprintf(line, sizeof line, "The ClipID is where this error occurred is %d \n", static_cast<int>(r.nClipID));
        st.Log(line, 0);
      }
      return code;
    }
    // The dissolve is added only once the clip exists, so a failed clip leaves no transition
    // without a component after it.
    AddDissolve(st, track, st.fadeIn);
    st.lastComponent = clip;
    Append(st, track, clip);
    return OM_ERR_NONE;
  }
  const Rational a = GainToRational(r.fStartGain);
  const Rational b = GainToRational(r.fClipGain);
  const std::int32_t tolerance = a.numerator / 20;
  omfErr_t code = NewClip(st, track, length, &clip);
  if (a.numerator - tolerance < b.numerator && b.numerator < a.numerator + tolerance) {
    if (code != OM_ERR_NONE) return code;
    if (!clip) return OM_ERR_NULLOBJECT;
    AddDissolve(st, track, st.fadeIn);
    st.lastComponent = clip;
    AddGainPanNest(st, track, clip, length);
    return code;
  }
  AddDissolve(st, track, st.fadeIn);
  st.lastComponent = clip;
  return AddGainPanNest(st, track, clip, length);
}

void WriteComposition(COMFExportState& st, KvTrackLists* lists) {
  CKvOmf& omf = *st.omf;
  omfiCompMobCreate(st.file, omf.szSessionName, &st.compMob);
  const std::int16_t fps = GetNominalFps(st.editRate.numerator, st.editRate.denominator);
  // A zero here means that the edit rate has no usable frame count, and the run stops before any
  // track is opened.
  if (fps == 0) st.Fail(OM_ERR_INVALID_TIMECODE);
  const std::int64_t startFrames = ConvertLength(st.editRate, st.sampleRate, 0, static_cast<std::uint32_t>(omf.nStartOffset));
  const std::int64_t length = ConvertLength(st.editRate, st.sampleRate, 1, st.materialEnd);
  ToolkitSimpleTrack* timecode = nullptr;
  TimecodeValue value{static_cast<std::uint32_t>(startFrames), omf.bDropFrame ? 1u : 0u, static_cast<std::uint16_t>(fps)};
  // If the timecode track cannot be opened, the composition goes on without it.
  if (omfiTrackHandleOpenTimecode(st.file, st.compMob, st.editRate, length, value, &timecode) == OM_ERR_NONE)
    omfiTrackHandleClose(timecode);
  if (CProgressDlg* p = st.progress) {
    p->SetItemCount(0);
    p->SetByteCount(0);
    p->SetTotalItems(st.eventCount);
    p->SetTotalBytes(st.eventCount);
  }
  st.PrepareProgress("Making Composition Tracks", 8, "Making Composition Objects", 14);

  for (auto* l = lists->head; l; l = l->next) {
    st.nextTrackID = 2;
    if (!l->item) continue;
    for (auto* t = l->item->head; t; t = t->next) {
      CKvOmfTrack* track = t->item;
      if (!track) continue;
      bool hasEvent = false;
      // One event with an item is enough. Tracks without one are skipped and take no track ID, and
      // WriteTrack depends on this check.
      for (auto* e = track->eventList.head; e && !hasEvent; e = e->next) hasEvent = e->item != nullptr;
      if (hasEvent) WriteTrack(st, *track, fps);
    }
  }
  // Clips that could not be written are a failure the user must hear of, once per track.
  if (!st.tracksWithLostClips.empty()) omf.bClipsLost = true;
  for (const std::string& name : st.tracksWithLostClips) {
    const std::string text = "Track " + name + ": clips could not be written";
    st.Log(text.c_str(), 0);
    st.Warn(text.c_str(), 0, 0);
  }
}
