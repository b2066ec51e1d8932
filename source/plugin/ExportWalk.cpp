// The export driver's second half: every audio track and clip of the host session becomes
// channel tracks and events of the description; then the write runs and, for an embedding
// export, the sources whose audio the file now holds are deleted.
#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "Kelvane/KvOMfI/ClipTiming.h"
#include "Kelvane/timing/Rates.h"
#include "Kelvane/timing/Timecode.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/ExportDriver.h"
#include "plugin/HostStrings.h"
#include "plugin/SourceCompleteness.h"
#include "plugin/SourceDeletion.h"
#include "plugin/TargetLock.h"

namespace {

// Upper limit for linear gain, applied to the track volume, the static clip gain and the volume
// keyframes. Low values are not limited.
constexpr float kMaxGain = 3.999f;

// Takes a counted reference on a pointer the host lends, so the object lasts as long as the
// returned Ref. A null pointer gives an empty Ref, which callers test before use.
template <class T>
vesp::Ref<T> Hold(T* borrowed) {
  return vesp::Ref<T>::Retain(borrowed);
}

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutText(const std::string& text, std::size_t limit) {
  return text.substr(0, Utf8PrefixLength(text.data(), text.size(), limit));
}

// True only for non-empty, pure ASCII text. The callers put a numbered name in the record for
// anything else, while messages and logs keep the host's name.
bool IsPlainName(const std::string& name) {
  return !name.empty() &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Serves the log lines only; no position in the file is derived from this text.
std::string TimecodeText(const ExportContext& ctx, std::int64_t samples) {
  return timing::TimecodeText(timing::SamplesToFrames(samples, ctx.sampleRate, ctx.editRate100),
                              GetNominalFps(ctx.editRate100, 100), ctx.dropFrame != 0);
}

// The description holds 32-bit positions and 31-bit counts; a host value beyond them would wrap
// into a wrong place in the file.
bool FitsPosition(std::int64_t v) {
  // Takes -2147483648 to 4294967295, so a start of 3456000000 samples (ten hours at 96 kHz) passes
  // here but would fail FitsCount, which ends at 2147483647.
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::uint32_t>::max();
}
bool FitsCount(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Made afresh for each track and handed from clip to clip. ExportOneClip changes runningEnd and
// panCurveDropped, so the clips have to be taken in order.
struct TrackState {
  std::string name;  // as the host gave it, cut to 255 bytes
  std::int16_t channels = 0;
  float pan = 0.5f;
  vesp::Ref<vesp::ExportKeyframes> panKeys;
  std::int32_t panKeyCount = 0;
  std::uint32_t runningEnd = 0;
  bool panCurveDropped = false;  // a clip of this stereo track had automation the file leaves out
};

// The track fader's "volume" parameter; 1.0 when the track has none.
float ReadTrackVolume(vesp::ExportComponent* fader) {
  // The name must match "volume" exactly. If the value of a matching parameter cannot be read, the
  // search goes on, and 1.0 is the result when nothing else matches.
  if (!fader) return 1.0f;
  for (std::int32_t p = 0; p < fader->GetParameterCount(); ++p) {
    if (CutText(HostDisplayText(fader->GetParameterName(p)), 128) != "volume") continue;
    float value = 1.0f;
    if (fader->GetParameterValue(p, &value)) return std::min(value, kMaxGain);
  }
  return 1.0f;
}

// Only parameter 0 of the panner sets the pan; the other reads are for the log. Without a panner
// the track stays at 0.5. The keyframes are kept in ts because each clip later cuts its own
// stretch out of them.
void ReadTrackPan(vesp::ExportTrack& track, TrackState& ts) {
  vesp::Ref<vesp::ExportComponent> panner = Hold(track.GetPanner());
  if (!panner) return;
  LogPrintf(1, 0, "There is a panner component.");
  if (vesp::String* s = panner->GetDisplayName()) LogPrintf(1, 0, "   pannerDisplayName %s\n", HostDisplayText(s).c_str());
  if (vesp::String* s = panner->GetComponentID()) LogPrintf(1, 0, "   pannerComponentID %s\n", HostDisplayText(s).c_str());
  LogPrintf(1, 0, "   pannerParameterCount %d\n", panner->GetParameterCount());
  if (vesp::String* s = panner->GetParameterName(0))
    LogPrintf(1, 0, "   pannerParameterName %s\n", HostDisplayText(s).c_str());
  float value = 0.0f;
  const bool given = panner->GetParameterValue(0, &value);
  LogPrintf(1, 0, "   Pan successGetParameterValue %d pannerParameterValue %f\n", given ? 1 : 0, value);
  // Maps -100..100 onto 0..1: -100 gives 0, 0 gives 0.5 and 100 gives 1.
  if (given) ts.pan = (value + 100.0f) / 200.0f;
  ts.panKeys = Hold(panner->GetKeyframes(0));
  if (ts.panKeys) {
    ts.panKeyCount = ts.panKeys->GetCount();
    LogPrintf(1, 0, "   trackPanKeyframeCount %d\n", ts.panKeyCount);
    // When the track has pan keyframes, the first one replaces the static value. Keyframe values
    // are mirrored, so 0.25 becomes 0.75; the clips' pan points are mirrored the same way.
    if (ts.panKeyCount != 0) {
      float v = 0.0f;
      std::int64_t position = 0;
      ts.panKeys->GetKeyframe(0, &v, &position);
      ts.pan = 1.0f - v;
    }
  }
}

// The key count belongs to parameter 0, while volumeKeys comes from the parameter named "volume",
// wherever it stands. ExportOneClip writes gain points only when the count is at least 1 and
// volumeKeys is set.
struct ClipGain {
  float gain = 1.0f;
  vesp::Ref<vesp::ExportKeyframes> volumeKeys;
  std::int32_t firstParameterKeyCount = 0;
};

// The reads of the first two parameters feed the log, apart from firstParameterKeyCount. The loop
// over names at the end decides gain and volumeKeys; if a name occurs twice, the later one that
// can be used replaces the earlier.
ClipGain ReadClipGain(ExportContext& ctx, vesp::ExportClip& clip) {
  ClipGain cg;
  vesp::Ref<vesp::ExportComponent> component = Hold(clip.GetGainComponent());
  if (!component) return cg;
  const std::int32_t count = component->GetParameterCount();
  if (count <= 0) return cg;
  LogPrintf(1, 0, "      firstParameterName %s\n", HostDisplayText(component->GetParameterName(0)).c_str());
  if (vesp::Ref<vesp::ExportKeyframes> keys = Hold(component->GetKeyframes(0))) {
    cg.firstParameterKeyCount = keys->GetCount();
    LogPrintf(1, 0, "      ClipKeyframeCount %d\n", cg.firstParameterKeyCount);
    for (std::int32_t k = 0; k < cg.firstParameterKeyCount; ++k) {
      float v = 0.0f;
      std::int64_t position = 0;
      keys->GetKeyframe(k, &v, &position);
      const float converted = ctx.session->ConvertKeyframeValue(v);
      LogPrintf(1, 0, "      Keyframe #%d outValue=%f  sample=%lld\n", k, converted, static_cast<long long>(position));
      // Nothing is clamped here: these values are only logged. ExportOneClip reads the keyframes
      // again and applies the limit there.
      if (converted > kMaxGain) LogPrintf(1, 0, "      Keyframe value exceeds 3.999 so it will be clamped to 3.999.");
    }
  }
  if (count >= 2) {
    LogPrintf(1, 0, "      secondParameterName %s\n", HostDisplayText(component->GetParameterName(1)).c_str());
    if (vesp::Ref<vesp::ExportKeyframes> keys = Hold(component->GetKeyframes(1)))
      LogPrintf(1, 0, "      ClipKeyframeCount2 %d\n", keys->GetCount());
    float v = 0.0f;
    if (component->GetParameterValue(1, &v)) LogPrintf(1, 0, "      secondParameterValue %f\n", v);
  }
  for (std::int32_t p = 0; p < count; ++p) {
    const std::string name = CutText(HostDisplayText(component->GetParameterName(p)), 128);
    if (name == "volume") {
      cg.volumeKeys = Hold(component->GetKeyframes(p));
    } else if (name == "static gain") {
      float v = 0.0f;
      if (component->GetParameterValue(p, &v)) {
        LogPrintf(1, 0, "      thisParameterValue %f\n", v);
        cg.gain = std::min(v, kMaxGain);
      }
    }
  }
  return cg;
}

// Only reports; the caller must still return false to stop the export. The host's message list is
// used just when there is no progress object.
void StopFatal(ExportContext& ctx, const std::string& line) {
  if (ctx.progress)
    ctx.progress->AddToLog("Fatal Error!", 5);
  else
    ctx.AddWarning(kWarnFatal);
  LogPrintf(1, 0, "%s", line.c_str());
}

// Writes to the progress log alone, so without a progress object nothing is recorded. The clip is
// exported in either case.
void LogBogusEvent(ExportContext& ctx, const TrackState& ts, std::uint32_t eventStart, std::int32_t sourceStart) {
  CProgressDlg* p = ctx.progress.get();
  if (!p) return;
  std::string text;
  p->AddToLog("", 14);
  FormatString(text, "eventStartFrame = %u", eventStart);
  p->AddToLog(text.c_str(), 0);
  p->AddToLog("", 13);
  p->AddToLog(ts.name.c_str(), 0);
  p->AddToLog("", 15);
  p->AddToLog("", 16);
  FormatString(text, "audioSourceStartTime=%d", sourceStart);
  p->AddToLog(text.c_str(), 0);
  p->AddToLog("", 17);
  p->AddToLog("", 18);
  p->AddToLog("", 19);
}

// One clip: false stops the export.
bool ExportOneClip(ExportContext& ctx, TrackState& ts, vesp::ExportClip& clip, std::int32_t c) {
  // Works in three stages: read the host's values, fill the shared record from them, and pass
  // record, pan and channel table to AddClipToOmf. All three refusals come before the used-channel
  // and clip-name maps are changed, so a refused clip leaves no trace in them.
  LogPrintf(1, 0, "      ClipID %d\n", clip.GetID());
  const std::int32_t fileId = clip.GetFileID();
  LogPrintf(1, 0, "      ClipFileID %d\n", fileId);
  const std::int64_t inPoint = clip.GetInPoint();
  const std::int64_t duration = clip.GetDuration();
  const std::int64_t start = clip.GetStart();
  LogPrintf(1, 0, "      clip media ClipInPoint %lld which is %s\n", static_cast<long long>(inPoint),
            TimecodeText(ctx, inPoint).c_str());
  LogPrintf(1, 0, "      ClipDuration %lld\n", static_cast<long long>(duration));
  LogPrintf(1, 0, "      time line ClipStart %lld which is %s\n", static_cast<long long>(start),
            TimecodeText(ctx, start).c_str());
  const std::string clipName = HostDisplayText(clip.GetName());
  LogPrintf(1, 0, "      ClipName %s\n", clipName.c_str());
  // An id of -1 passes this test and is looked up like any other, so it ends as an invalid file id
  // unless a source file carries it.
  if (fileId < -1) {
    if (ctx.messages) {
      ctx.AddWarning(kWarnBadFileId);
      for (const std::string& text :
           {std::string("The Clip Name is:"), clipName, std::string("The Track Name is:"), ts.name,
            std::string("This is a fatal error.")})
        ctx.AddWarningText(text);
    }
    return false;
  }
  LogPrintf(1, 0, "      CrossFadeHeadClipID %d\n", clip.GetCrossFadeHeadClipID());
  LogPrintf(1, 0, "      CrossFadeTailClipID %d\n", clip.GetCrossFadeTailClipID());

  // These defaults mean no fades: the fade-in runs from 0 to 0, and a fade-out that starts at the
  // clip's end has length 0.
  std::int64_t fadeInStart = 0, fadeInEnd = 0, fadeOutStart = duration;
  if (vesp::Ref<vesp::ExportFade> fade = Hold(clip.GetFadeIn())) {
    fadeInStart = fade->GetStartTime();
    fadeInEnd = fade->GetEndTime();
    LogPrintf(1, 0, "      ClipFadeInStartTime %lld\n", static_cast<long long>(fadeInStart));
    LogPrintf(1, 0, "      ClipFadeInEndTime %lld\n", static_cast<long long>(fadeInEnd));
    // A fade that ends before it starts becomes one of length 0, so the difference taken below is
    // never negative.
    if (fadeInEnd < fadeInStart) fadeInEnd = fadeInStart;
  }
  if (vesp::Ref<vesp::ExportFade> fade = Hold(clip.GetFadeOut())) {
    fadeOutStart = fade->GetStartTime();
    LogPrintf(1, 0, "      ClipFadeOutStartTime %lld\n", static_cast<long long>(fadeOutStart));
    LogPrintf(1, 0, "      ClipFadeOutEndTime %lld\n", static_cast<long long>(fade->GetEndTime()));
  }
  ClipGain cg = ReadClipGain(ctx, clip);
  // Keeps duration - fadeOutStart from going negative: with a duration of 500 and a fade-out
  // starting at 600, the start becomes 500 and the fade has length 0.
  if (fadeOutStart > duration) fadeOutStart = duration;

  // The record step.
  eventRecord& rec = ctx.templateRecord;
  // There is one record for all clips of the export. A field that is not set again for this clip
  // still holds what the clip before it left there.
  rec.nBitsPerSample = static_cast<std::uint16_t>(ctx.bitDepth);
  rec.nNumChannels = ts.channels;
  rec.szMediaFileName.clear();
  auto found = ctx.fileIndexById.find(fileId);
  vesp::Ref<vesp::SourceFile> source;
  if (found != ctx.fileIndexById.end()) source = Hold(ctx.session->GetSourceFile(found->second));
  // Empty in two cases: the id was not met in the scan, or the host no longer gives a file at that
  // index. Past this test, found is known to point at an entry, which the layout lookup below
  // relies on.
  if (!source) {
    ctx.AddError(kErrInvalidFileId);
    LogPrintf(1, 0, "Invalid FileID=%d in sequence clipName=%s", fileId, clipName.c_str());
    return false;
  }
  const std::string fullPath = HostPathText(source->GetPath());
  std::int64_t fileSamples = source->GetSampleCount();
  std::string fileName;
  SplitPath(fullPath, &fileName, nullptr);
  // An interleaved source gives each channel track its own channel; its lengths are frames, as
  // its header counts them (the host's count takes every channel's samples).
  SourceLayout layout;
  if (auto known = ctx.sourceLayouts.find(found->second); known != ctx.sourceLayouts.end()) layout = known->second;
  // For example, a stereo file for which the host counts 192000 samples has 96000 frames in its
  // header, and 96000 is the length to compare with the clip.
  if (layout.channels > 1) fileSamples = layout.frames;

  // The two fades are tested by length, not by their end points. The file's sample count has the
  // tighter limit because the record keeps it as a signed 32-bit number.
  for (std::int64_t v : {inPoint, duration, start, fadeInEnd - fadeInStart, duration - fadeOutStart}) {
    if (!FitsPosition(v) || !FitsCount(fileSamples)) {
      std::string line;
      FormatString(line, "Clip %d \"%s\" on track \"%s\" has positions or lengths beyond what an OMF file can hold.",
                   c, clipName.c_str(), ts.name.c_str());
      StopFatal(ctx, line);
      return false;
    }
  }
  CopyRecordText(rec.szMediaLocator, fullPath.c_str(), "szMediaLocator");
  rec.nFileSamples = rec.nMediaLength = static_cast<std::int32_t>(fileSamples);
  // The last letter of the path decides: one ending in "v", such as "a.wav", gives 0; any other
  // ending, or an empty path, gives 3.
  rec.nFileType = !fullPath.empty() && fullPath.back() == 'v' ? 0 : 3;
  rec.nSourceChannels = layout.channels;
  // Notes which source channels are played, for the later decision on deleting the source. Track
  // channels beyond the source's own repeat its last one: a stereo track over a mono file notes
  // channel 0 twice, and the set keeps it once.
  for (std::int32_t k = 0; k < ts.channels; ++k)
    ctx.usedSourceChannels[fullPath].insert(k < layout.channels ? k : layout.channels - 1);
  ctx.clipNamesBySource[fullPath].push_back(clipName);
  std::string recordName = clipName;
  // The number is the clip's index on its track, so the fourth clip becomes "Clip 3". The host's
  // own name was stored just before, so a later message about missing audio can still use it.
  if (!IsPlainName(recordName)) FormatString(recordName, "Clip %d", c);
  CopyRecordText(rec.szClipName, recordName.c_str(), "szClipName");
  // Counts on across all tracks, so the first clip of the export gets 1 and no number returns on
  // the next track.
  rec.nClipID = ++ctx.clipNumber;

  const HostClipTiming timing{start, inPoint, duration, fadeInStart, fadeInEnd, fadeOutStart};
  // Must see runningEnd as the previous clips left it; this clip's advance is added only further
  // down, after the note on a cut fade-in has been logged.
  const ClipTimingNotes notes = EncodeClipTiming(timing, ts.runningEnd, rec);
  rec.fStartGain = rec.fClipGain = rec.fChannelGain = cg.gain;

  // Every channel names the clip's file: a channel left without a name would point at the
  // source folder itself.
  ctx.channelTable = ChannelFileTable{};
  // The count is at least 1, even for a track of no channels. ExportOneTrack has already refused
  // tracks with more channels than the table is meant to hold.
  ctx.channelTable.count = ts.channels > 1 ? static_cast<std::uint32_t>(ts.channels) : 1u;
  // One byte is left for the terminator, which the memcpy below copies along through its size() +
  // 1. Raising the limit would write past the table's entry.
  const std::string tableName = CutText(fileName, sizeof ctx.channelTable.name[0] - 1);
  for (std::uint32_t k = 0; k < ctx.channelTable.count && k < kMaxTrackChannels; ++k) {
    std::memcpy(ctx.channelTable.name[k], tableName.c_str(), tableName.size() + 1);
    ctx.channelTable.gain[k] = cg.gain;
  }

  const auto duration32 = static_cast<std::int32_t>(duration);
  // Compared as unsigned 64-bit values so that the + 1 cannot wrap. One sample too many is
  // tolerated: with a file of 48000, a clip of 48001 passes and one of 48002 warns. The clip is
  // exported even after the warning.
  if (std::uint64_t{static_cast<std::uint32_t>(duration32)} > std::uint64_t{static_cast<std::uint32_t>(rec.nFileSamples)} + 1) {
    ctx.AddWarning(kWarnSourceSamples);
    ctx.AddWarning(kWarnLongClip);
    LogPrintf(1, 0, "ERROR: Clip length=%u is longer than file length=%u", static_cast<unsigned>(duration32),
              static_cast<unsigned>(rec.nFileSamples));
    LogPrintf(1, 0, "This OMF might not import properly into ProTools.");
  }
  if (notes.cutFadeIn) LogBogusEvent(ctx, ts, notes.eventStart, notes.sourceStart);
  ts.runningEnd += notes.advance;

  CMList<varyValues> gainPoints;
  // Volume keyframes are placed in the source media, so inPoint is subtracted. With inPoint 1000,
  // duration 500, no fade-out and keys at 900, 1200 and 1600, the first is skipped, the second
  // gives points at 0 and 200, and the third gives one at 499. Keys must come in rising order, as
  // the loop ends at the first one on or past the clip's end.
  if (cg.firstParameterKeyCount >= 1 && cg.volumeKeys) {
    const std::int32_t keys = cg.volumeKeys->GetCount();
    for (std::int32_t k = 0; k < keys; ++k) {
      float v = 0.0f;
      std::int64_t pos = 0;
      cg.volumeKeys->GetKeyframe(k, &v, &pos);
      const float g = std::min(ctx.session->ConvertKeyframeValue(v), kMaxGain);
      if (pos < inPoint) continue;
      if (pos > inPoint + duration) {
        // A key beyond the end closes the curve with its own value, one sample before the fade-out
        // starts; no value is interpolated at the clip's end.
        gainPoints.AddTail({static_cast<std::int32_t>(fadeOutStart - 1), g});
        break;
      }
      // When the first key inside the clip lies after its start, its value is repeated at 0, so
      // the curve is level up to that key.
      if (gainPoints.count == 0 && pos > inPoint) gainPoints.AddTail({0, g});
      gainPoints.AddTail({static_cast<std::int32_t>(pos - inPoint), g});
      if (pos == inPoint + duration) break;
    }
  }
  CMList<varyValues> panPoints;
  // Pan keyframes belong to the track and are placed on the time line, so start is subtracted
  // here, not inPoint as for the volume keys.
  if (ts.panKeyCount != 0 && ts.panKeys) {
    // The clip's stretch of the track's pan curve: its keyframes, and where no keyframe falls on
    // the clip's start or end, the curve's value there (linear between keyframes, level beyond).
    std::vector<std::pair<std::int64_t, float>> keys;
    for (std::int32_t k = 0; k < ts.panKeyCount; ++k) {
      float v = 0.0f;
      std::int64_t pos = 0;
      ts.panKeys->GetKeyframe(k, &v, &pos);
      keys.emplace_back(pos, v);
    }
    // Needs at least one key, and keys in rising order. With keys (0, 0.0) and (1000, 1.0),
    // position 250 gives 0.25, which is stored mirrored as 0.75; position 2000 gives the last
    // value, 1.0.
    auto curveAt = [&keys](std::int64_t at) {
      if (at <= keys.front().first) return keys.front().second;
      for (std::size_t i = 1; i < keys.size(); ++i) {
        if (at > keys[i].first) continue;
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        if (b.first == a.first) return b.second;
        return a.second + (b.second - a.second) * static_cast<float>(at - a.first) / static_cast<float>(b.first - a.first);
      }
      return keys.back().second;
    };
    const std::int64_t end = start + duration;
    // Found out before any point is added, since the start point has to go in ahead of the keys. A
    // key lying exactly on an edge supplies that point itself, so no edge gets a second, computed
    // one.
    bool atStart = false, atEnd = false;
    for (const auto& key : keys) {
      atStart = atStart || key.first == start;
      atEnd = atEnd || key.first == end;
    }
    if (!atStart) panPoints.AddTail({0, 1.0f - curveAt(start)});
    for (const auto& key : keys)
      if (key.first >= start && key.first <= end)
        panPoints.AddTail({static_cast<std::int32_t>(key.first - start), 1.0f - key.second});
    if (!atEnd) panPoints.AddTail({static_cast<std::int32_t>(duration), 1.0f - curveAt(end)});
  }
  // Each channel of a stereo track is placed by its side alone (the bridge lays them so).
  if (ts.channels == 2 && panPoints.count > 0) ts.panCurveDropped = true;
  // The record still holds the previous clip's points, so both lists are emptied even when this
  // clip has none to add.
  rec.gainList.RemoveAll();
  rec.gainList.CopyFrom(gainPoints);
  rec.panList.RemoveAll();
  rec.panList.CopyFrom(panPoints);
  // The next clip overwrites both rec and channelTable, so whatever is needed after this call has
  // to be copied during it.
  AddClipToOmf(ctx.base.get(), &rec, ts.pan, &ctx.channelTable);
  return true;
}

// One track: false stops the export.
bool ExportOneTrack(ExportContext& ctx, std::int32_t t) {
  LogPrintf(1, 0, "AudioTrackCount %d\n", t);
  vesp::Ref<vesp::ExportTrack> track = Hold(ctx.session->GetTrack(t));
  if (!track) {
    LogPrintf(1, 0, "\n");
    return true;
  }
  TrackState ts;
  const std::int32_t kind = track->GetKind();
  ts.name = CutText(HostDisplayText(track->GetName()), 255);
  LogPrintf(1, 0, "   TrackName %s\n", ts.name.c_str());
  const std::int32_t channels = track->GetChannelCount();
  LogPrintf(1, 0, "   trackAutomationMode %d\n", track->GetAutomationMode());
  const std::int32_t clipCount = track->GetClipCount();
  vesp::ExportComponent* fader = track->GetTrackComponent();
  LogPrintf(1, 0, "   TrackParameterCount %d\n", fader ? fader->GetParameterCount() : 0);
  const float volume = ReadTrackVolume(fader);
  ReadTrackPan(*track, ts);
  // Only kind 1 is exported. A track of another kind has been logged by now and is passed over as
  // a success, so the walk goes on.
  if (kind != 1) {
    LogPrintf(1, 0, "\n");
    return true;
  }
  if (channels > kMaxTrackChannels) {
    ctx.AddWarning(kWarnFatal);
    LogPrintf(1, 0, "Track %s has %d channels; at most 16 are supported.", ts.name.c_str(), channels);
    return false;
  }
  // A negative channel count is taken as 0; the test above makes sure the value fits the 16-bit
  // field.
  ts.channels = static_cast<std::int16_t>(channels < 0 ? 0 : channels);
  std::string name = ts.name;
  // Numbered by the track's place in the host session, from 1: index 0 gives "Audio 1". Tracks
  // passed over still use up their number.
  if (!IsPlainName(name)) FormatString(name, "Audio %d", t + 1);
  // NewOmfTrack comes first, then AddClipToOmf for each clip, then AddTrackToOmf. If a clip fails
  // in between, the track is never added, and the false result keeps WalkAndExport from starting
  // the write.
  NewOmfTrack(ctx.base.get(), name.c_str(), ts.channels, volume, ts.pan);
  for (std::int32_t c = 0; c < clipCount; ++c) {
    vesp::Ref<vesp::ExportClip> clip = Hold(track->GetClip(c));
    if (!clip) continue;
    if (!ExportOneClip(ctx, ts, *clip, c)) return false;
  }
  AddTrackToOmf(ctx.base.get());
  // Collected over the clips and reported here, so the user gets one warning per track rather than
  // one per clip.
  if (ts.panCurveDropped) {
    std::string line;
    FormatString(line,
                 "The pan automation of the stereo track \"%s\" is not written to the OMF file: its channels stay "
                 "hard left and right.",
                 ts.name.c_str());
    LogPrintf(1, 0, "%s", line.c_str());
    ctx.AddWarningText(line);
  }
  LogPrintf(1, 0, "\n");
  return true;
}

// Deletes the sources the file now holds completely: every channel and every frame that the
// source's own header declares was embedded. Every other source stays, named once with why. When
// the file lacks audio of any clip, no source is deleted at all.
void DeleteEmbeddedSources(ExportContext& ctx, bool targetLocked) {
  // May run only after the write, since the sets and flags read from base describe what the file
  // received.
  const COMFbase& base = *ctx.base;
  std::string lacking;
  for (const std::string& path : base.m_sourcesWithoutAudio) {
    std::string clips;
    // Builds one entry per source, its clips quoted and the path behind them, such as "Kick",
    // "Snare" (/a/drums.wav); entries are joined by semicolons.
    for (const std::string& name : ctx.clipNamesBySource[path]) clips += (clips.empty() ? "\"" : ", \"") + name + "\"";
    lacking += (lacking.empty() ? "" : "; ") + clips + " (" + path + ")";
  }
  // The flag covers losses that cannot be tied to a source. Then lacking is empty and the line
  // below is not reported, but the sources are kept all the same.
  const bool keepAll = !base.m_sourcesWithoutAudio.empty() || base.m_bClipsLost;
  if (!lacking.empty()) ReportKept(ctx, "These clips lack their audio in the OMF file; no source file was deleted: ", lacking);
  std::string kept;
  std::vector<std::string> done;
  const std::int32_t count = ctx.session->GetSourceFileCount();
  for (std::int32_t i = 0; i < count; ++i) {
    vesp::Ref<vesp::SourceFile> file = Hold(ctx.session->GetSourceFile(i));
    if (!file) continue;
    const std::string path = HostPathText(file->GetPath());
    const auto layout = ctx.sourceLayouts.find(i);
    const auto used = ctx.usedSourceChannels.find(path);
    // The most specific reason wins: unreadable audio, then what WhySourceStays finds, and the
    // general reason only if both gave none. An empty text means the source may go. A file without
    // a stored layout is judged with the default one, whose frame count is unknown, and a source
    // no clip plays is passed as null.
    std::string why = base.m_sourcesWithoutAudio.count(path) != 0
                          ? "its audio could not be read"
                          : WhySourceStays(path, layout != ctx.sourceLayouts.end() ? layout->second : SourceLayout{},
                                           used != ctx.usedSourceChannels.end() ? &used->second : nullptr,
                                           base.m_embeddedSourceChannels);
    if (why.empty() && keepAll) why = "other clips lack their audio";
    if (why.empty()) {
      done.push_back(path);
    } else {
      if (!kept.empty()) kept += "; ";
      kept += path + " (" + why + ")";
    }
  }
  // The lock state goes along because a write may have gone ahead without the lock, and in that
  // case no source is to be deleted.
  DeleteUnchangedSources(ctx, done, targetLocked);
  if (!kept.empty()) ReportKept(ctx, "Source files kept because the OMF file does not hold all of their audio: ", kept);
}

// False when another export is writing the target: this one stops before it writes anything.
// A lock the system cannot give for another reason lets the write go on; no source is deleted.
bool LockedOrFree(ExportContext& ctx, const TargetLock& lock) {
  if (lock.held()) return true;
  if (!lock.busy()) {
    LogPrintf(1, 0, "The OMF file \"%s\" could not be locked against other exports (error %u: %s).", ctx.path.c_str(),
              static_cast<unsigned>(lock.error()), os::ErrorText(lock.error()).c_str());
    return true;
  }
  const std::string line = "Another export is writing \"" + ctx.path +
                           "\"; this export stopped before writing it, and no source file was deleted.";
  LogPrintf(1, 0, "%s", line.c_str());
  ctx.AddWarning(kWarnFatal);
  ctx.AddWarningText(line);
  return false;
}

}  // namespace

// The walk only builds the description, so a false from any track returns before the target is
// locked or written.
bool WalkAndExport(ExportContext& ctx) {
  const std::int32_t tracks = ctx.session->GetTrackCount();
  for (std::int32_t t = 0; t < tracks; ++t) {
    if (!ExportOneTrack(ctx, t)) return false;
  }
  LogPrintf(1, 0, "\n");
  // Stays in scope to the end of the function, so that the lock covers both the write and the
  // deletion of sources. Narrowing its scope would let another export in between the two.
  const TargetLock lock(ctx.path);
  if (!LockedOrFree(ctx, lock)) return false;
  const int result = StartOmfExport(ctx.progress.get(), static_cast<std::uint32_t>(tracks), ctx.base.get());
  // Sources are touched only after a write that returned 0. What happens during the deletion does
  // not change the result, which is that of the write alone.
  if (result == 0 && ctx.session->GetEmbedMedia()) DeleteEmbeddedSources(ctx, lock.held());
  return result == 0;
}
