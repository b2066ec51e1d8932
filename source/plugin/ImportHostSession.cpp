/*
 * Builds the host session from the imported track lists in two passes. The first creates one media
 * asset per distinct media file name and notes its ID in a map; the second creates the tracks with
 * their pan and fader and makes the clips, which find their assets through that map. Clips are
 * made in list order, because a crossfade link needs the clip created before. A refused asset
 * stops the build before any track exists, while a refused track or clip is passed over.
 */
#include "plugin/ImportHostSession.h"

#include <cstring>
#include <map>
#include <string>

#include "Kelvane/KvOMfI/ClipTiming.h"
#include "Kelvane/omfcore/NameHelpers.h"
#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/AssetPaths.h"
#include "plugin/HostStrings.h"

namespace {

constexpr std::int32_t kFirstAssetId = 2000;
constexpr std::int32_t kFirstTrackId = 1000;
// The counter is raised before use, so the first clip gets 2001. Asset IDs run through the same
// numbers, so an ID means nothing without knowing its kind.
constexpr std::int32_t kClipIdBase = 2000;
constexpr std::int32_t kErrNoMediaAsset = 3001;
constexpr std::int32_t kWarnNoTrack = 3506;
constexpr std::int32_t kFadeType = 19;

// Takes a reference of its own on a pointer the host lends. The result can be empty, so callers
// test it.
template <class T>
vesp::Ref<T> Hold(T* borrowed) {
  return vesp::Ref<T>::Retain(borrowed);
}

std::u16string Wide(const char* text) { return ToWideString(text); }

// Empty entries are skipped without using up an index, and the index starts again at 0 for each
// list.
template <class F>
void ForEachTrack(const CTList<CTList<CKvOmfTrack*>*>& lists, F&& f) {
  for (auto* list = lists.head; list; list = list->next) {
    if (!list->item) continue;
    std::int32_t index = 0;
    for (auto* t = list->item->head; t; t = t->next) {
      if (!t->item) continue;
      f(*t->item, index++);
    }
  }
}

// The first event that names a media file decides the asset's path; later events with the same
// name share that asset.
bool CreateAssets(vesp::ImportSession& session, vesp::MessageList* messages, const ImportedTracks& imported,
                  std::map<std::string, std::int32_t>& assets) {
  std::int32_t nextId = kFirstAssetId;
  bool ok = true;
  ForEachTrack(*imported.trackLists, [&](CKvOmfTrack& track, std::int32_t i) {
    // The walk cannot be broken off from inside the callback, so after a failure the remaining
    // tracks return at once.
    if (!ok) return;
    LogPrintf(1, 0, "OMF track #%d is called %s\r\n", i, WithValidFileNameChars(track.szTrackName).c_str());
    for (auto* n = track.eventList.head; n && ok; n = n->next) {
      if (!n->item) continue;
      const eventRecord& e = n->item->record;
      if (assets.count(e.szMediaFileName.c_str())) continue;
      vesp::Ref<vesp::MediaAsset> asset = Hold(session.CreateMediaAsset(nextId));
      if (!asset) {
        if (messages) messages->AddError(kErrNoMediaAsset);
        ok = false;
        return;
      }
      std::u16string path;
      // A file with media of its own uses the event's full path. Otherwise the locator is used:
      // one that begins with "file" is resolved by the host, and others go through the asset path
      // lookup.
      if (imported.mediaDataCount > 0) {
        path = Wide(AssetPathOf(e.szFullPath.c_str(), imported.omfFolder, imported.assetFolder).c_str());
      } else if (std::strncmp(e.szMediaLocator, "file", 4) == 0) {
        std::u16string locator = Wide(e.szMediaLocator);
        vesp::String* resolved = session.ResolveFileLocator(locator.c_str());
        const char16_t* text = resolved ? resolved->GetText() : nullptr;
        // If the host cannot resolve the locator, its own text serves as the path.
        path = text ? std::u16string(text) : locator;
      } else {
        path = Wide(AssetPathOf(e.szMediaLocator.c_str(), imported.omfFolder, imported.assetFolder).c_str());
      }
      asset->SetPath(path.c_str());
      assets[e.szMediaFileName.c_str()] = nextId++;
    }
  });
  return ok;
}

// Sets a fixed pan when the clips' pan points all hold one value, and writes keyframes otherwise.
void SetTrackPan(vesp::ImportTrack& track, const CKvOmfTrack& source) {
  float pan = static_cast<float>(source.nPanNum) / static_cast<float>(source.nPanDen);
  vesp::ImportComponent* panner = track.GetPanner();
  if (!panner) return;
  bool haveReference = false, varying = false;
  float reference = 0.0f;
  for (auto* n = source.eventList.head; n; n = n->next) {
    if (!n->item) continue;
    const CMList<varyValues>& points = n->item->record.panList;
    if (!points.head) continue;
    if (!haveReference) {
      reference = points.head->item.value;
      // The first pan point found replaces the track's own fraction, which then counts only for
      // tracks without pan points.
      pan = reference;
      haveReference = true;
    }
    // One or two points equal to the reference are a flat line. Clips with 0.5, 0.5 and 0.5, 0.5
    // stay fixed; a second clip starting at 0.3, or one with three points, makes the pan varying.
    if (points.count > 2 || points.head->item.value != reference ||
        (points.head->next && points.head->next->item.value != reference))
      varying = true;
  }
  if (varying) {
    track.SetPanAutomated(true);
    track.SetAutomationMode(1);
    track.SetEnvelopeRange(-15.0, 0.0);
    if (vesp::ImportKeyframes* keys = panner->GetKeyframes(0)) {
      for (auto* n = source.eventList.head; n; n = n->next) {
        if (!n->item) continue;
        const eventRecord& e = n->item->record;
        const std::uint32_t clipStart = DecodeClipTiming(e).start;
        const varyValues* added = nullptr;
        for (auto* p = e.panList.head; p; p = p->next) {
          // Only an exact repeat of the last added point is dropped. Two values at one position
          // are a jump, and both are kept.
          if (added && added->position == p->item.position && added->value == p->item.value) continue;
          // Point positions count from the clip, keyframes from the track, and the value is
          // mirrored. A point of 0.25 at 100 in a clip starting at 48000 becomes 0.75 at 48100.
          keys->AddKeyframe(1.0f - p->item.value, std::int64_t{clipStart} + p->item.position, 0, 0);
          added = &p->item;
        }
      }
    }
  } else {
    track.SetPanAutomated(false);
    track.SetAutomationMode(0);
  }
  track.SetAutomationMode(1);
  panner->SetComponentID(u"Soundloom.StereoPanner");
  panner->SetDisplayName(u"StereoPanner");
  panner->SetParameterName(0, u"Pan");
  // Maps 0 to 1 onto -100 to 100: 0.5 gives 0 and 0.75 gives 50.
  panner->SetParameterValue(0, (pan - 0.5f) * 200.0f);
}

void SetTrackFader(vesp::ImportTrack& track, const CKvOmfTrack& source) {
  // Passed on as a plain factor, so 1/2 sets the fader to 0.5.
  const float gain = static_cast<float>(source.nGainNum) / static_cast<float>(source.nGainDen);
  vesp::ImportComponent* fader = track.GetTrackComponent();
  if (!fader) return;
  fader->SetComponentID(u"Soundloom.Fader");
  fader->SetDisplayName(u"volume");
  fader->SetParameterName(0, u"volume");
  fader->SetParameterValue(0, gain);
}

// What the next clip on the same track needs to detect a crossfade. It stays empty until a clip
// has been created.
struct PreviousClip {
  vesp::Ref<vesp::ImportClip> clip;
  std::int32_t id = 0;
  std::uint32_t end = 0;
};

void MakeClip(vesp::ImportSession& session, vesp::ImportTrack& track, const eventRecord& e, std::int32_t id,
              std::int32_t assetId, PreviousClip& previous) {
  vesp::Ref<vesp::ImportClip> clip = Hold(track.CreateClip(id));
  if (!clip) return;
  const auto editPoint = static_cast<std::uint32_t>(e.nEditPoint);
  const auto length = static_cast<std::uint32_t>(e.nLength);
  const auto rampUp = static_cast<std::uint32_t>(e.nRampUpLength);
  const auto rampUpHalf = static_cast<std::uint32_t>(e.nRampUpHalfLength);
  const auto rampDown = static_cast<std::uint32_t>(e.nRampDownLength);
  const auto rampDownHalf = static_cast<std::uint32_t>(e.nRampDownHalfLength);
  const auto offset = static_cast<std::uint32_t>(e.nDatasetOffset);

  clip->SetMediaAssetID(assetId);
  // The clip begins earlier than its edit point by the part of the ramp before it. With edit point
  // 48000, ramp up 1000 and half 400, it starts at 47400.
  clip->SetStart(editPoint - rampUp + rampUpHalf);
  // The in point moves back by the same 600: offset 5000 gives 4400. An offset of 200 gives 0, as
  // the unsigned subtraction would otherwise wrap.
  clip->SetInPoint(rampUp - rampUpHalf > offset ? 0u : offset - rampUp + rampUpHalf);
  // Both ramps lengthen the clip: length 10000 plus 600, plus 500 for a ramp down of 800 with half
  // 300, makes 11100.
  clip->SetDuration(length + rampUp - rampUpHalf + rampDown - rampDownHalf);

  if (rampUp != 0) {
    if (vesp::ImportFade* fade = clip->CreateFadeIn()) {
      fade->SetStartTime(0);
      fade->SetEndTime(rampUp);
      fade->SetFadeType(kFadeType);
      fade->SetCurveParameter(0.0);
      fade->SetCurveOption(0);
      LogPrintf(1, 0, "OMF clip %s CreateFadeIn nEditPoint=%u SetStartTime=%u SetEndTime=%u \r\n", e.szClipName.c_str(),
                editPoint, editPoint - rampUp + rampUpHalf, editPoint + rampUpHalf);
    }
    // The link names the clip the host really created before this one.
    if (previous.clip && std::uint64_t{editPoint} + rampUpHalf == previous.end) {
      // The link is written on both clips, so each names the other.
      clip->SetCrossFadeHeadClipID(previous.id);
      previous.clip->SetCrossFadeTailClipID(id);
    }
  }
  if (rampDown != 0) {
    if (vesp::ImportFade* fade = clip->CreateFadeOut()) {
      // Fade times count from the clip's start. The numbers above give 10600 to 11100, which ends
      // exactly at the clip's duration.
      const std::uint32_t start = length - rampUpHalf + rampUp;
      const std::uint32_t end = rampUp + length - rampUpHalf - rampDownHalf + rampDown;
      fade->SetStartTime(start);
      fade->SetEndTime(end);
      fade->SetFadeType(kFadeType);
      fade->SetCurveOption(0);
      fade->SetCurveParameter(0.0);
      LogPrintf(1, 0, "OMF clip %s CreateFadeOut  SetStartTime=%u SetEndTime=%u \r\n", e.szClipName.c_str(), start, end);
    }
  }
  vesp::ImportComponent* gain = clip->GetGainComponent();
  if (e.gainList.head) {
    if (gain) {
      // Envelope points run from the clip's start, which plays the source from its in point.
      const std::uint32_t inPoint = rampUp - rampUpHalf > offset ? 0u : offset - rampUp + rampUpHalf;
      if (vesp::ImportKeyframes* keys = gain->GetKeyframes(0)) {
        const varyValues* added = nullptr;
        for (auto* p = e.gainList.head; p; p = p->next) {
          if (added && added->position == p->item.position && added->value == p->item.value) continue;
          keys->AddKeyframe(session.ConvertGainValue(p->item.value), std::int64_t{inPoint} + p->item.position, 0, 0);
          added = &p->item;
        }
      }
      // The clip's level multiplies its envelope.
      if (e.fChannelGain != 1.0f) gain->SetParameterValue(1, e.fChannelGain);
    }
  } else if (gain) {
    // Without an envelope, parameter 0 is held at 1.0 so that the clip's gain alone sets the
    // level.
    gain->SetParameterValue(1, e.fClipGain);
    gain->SetParameterValue(0, 1.0f);
  }
  clip->SetName(Wide(e.szClipName).c_str());
  // Includes the whole ramp down: 48000 + 10000 + 800 = 58800. A next clip with edit point 58400
  // and ramp up half 400 meets it and is linked.
  previous.end = editPoint + rampDown + length;
  previous.id = id;
  // Moved last, since clip is empty afterwards.
  previous.clip = std::move(clip);
}

}  // namespace

// Returns false only when an asset could not be created. A session without tracks is still
// completed and gets a warning.
bool BuildHostSession(vesp::ImportSession& session, vesp::MessageList* messages, const ImportedTracks& imported) {
  std::map<std::string, std::int32_t> assets;
  if (!CreateAssets(session, messages, imported, assets)) return false;

  std::int32_t createdTracks = 0;
  std::int32_t clipCounter = 0;
  ForEachTrack(*imported.trackLists, [&](CKvOmfTrack& source, std::int32_t index) {
    vesp::Ref<vesp::ImportTrack> track = Hold(session.CreateTrack(kFirstTrackId + index));
    const std::string name = WithValidFileNameChars(source.szTrackName);
    LogPrintf(1, 0, "OMF track #%d is called %s\r\n", index + 1, name.c_str());
    if (!track) return;
    ++createdTracks;
    track->SetName(Wide(name.c_str()).c_str());
    track->SetTrackOption(80);
    // One stereo clip anywhere in the file gives every track two channels.
    track->SetChannelCount(imported.stereoClipCount > 0 ? 2 : 1);
    track->SetKind(1);
    track->SetTrackNumber(index + 1);
    SetTrackPan(*track, source);
    SetTrackFader(*track, source);
    // Starts fresh for each track, so crossfades never link clips of different tracks.
    PreviousClip previous;
    for (auto* n = source.eventList.head; n; n = n->next) {
      if (!n->item) continue;
      const eventRecord& e = n->item->record;
      // Runs on across tracks and also counts clips the host refuses, so no clip ID is used twice.
      ++clipCounter;
      auto found = assets.find(e.szMediaFileName.c_str());
      MakeClip(session, *track, e, kClipIdBase + clipCounter, found != assets.end() ? found->second : 0, previous);
    }
  });
  session.CompleteImport(true, -3.0);
  if (createdTracks == 0 && messages) messages->AddWarning(kWarnNoTrack);
  session.ReportProgress(100, 100, 0, nullptr);
  return true;
}
