/*
 * Turns the session handed to the export into the tracks and clips that an import should give
 * back. ExpectedSession walks the tracks once, settles name, volume and pan for the whole track,
 * then writes one ExpectedTrack per channel with its own copy of the clips. Stereo pan becomes a
 * gain factor that is multiplied into the clips' static gain. Two allowed changes are left to the
 * comparison: the number added to a repeated clip name, and pan automation that returns only where
 * a clip plays.
 */
#include "ExpectedSession.h"

#include <algorithm>

// Prose for the reader: ExpectedSession does not read this list, so a changed entry needs a
// matching change in the code, and the other way round. The extern declaration in the header gives
// this const object its external linkage.
const std::vector<AllowedChange> kAllowedChanges = {
    {"A track name that is empty or holds a byte of 0x80 or above comes back as \"Audio <n>\", n its place "
     "in the session from 1",
     "the export writes plain ASCII track names only"},
    {"A clip name that is empty or holds a byte of 0x80 or above comes back as \"Clip <c>\", c its place on "
     "its track from 0",
     "the export writes plain ASCII clip names only"},
    {"A clip whose name a media channel of the file already carries (another channel of its own multichannel "
     "source, or another source's clip of that name) comes back named <name>_<n>",
     "the import names a clip after its media channel and keeps channel names unique, as files from other "
     "editors import"},
    {"A track of n > 1 channels comes back as n one-channel tracks named <name>_L, _R (2 channels), "
     "_L, _R, _Ls, _Rs, _C, _LFE (6 channels)",
     "an OMF audio track carries one channel"},
    {"The channels of a stereo track come back panned hard left and hard right; those of a 6-channel track "
     "centred",
     "the channel, not the pan, places each channel's audio"},
    {"The pan of a stereo track comes back as a lower static gain of the channel it turns away from",
     "one-channel tracks have no balance control"},
    {"Pan automation comes back only where a clip plays, with the pan at each clip's start and end",
     "the file carries pan automation per clip"},
    {"The pan automation of a stereo track does not come back: its channels stay hard left and right, with "
     "the balance of its first keyframe as channel gain",
     "each channel's own pan places it; the track's curve on both channels would fold the stereo image"},
};

namespace {

const char* const kSixChannelSuffixes[6] = {"_L", "_R", "_Ls", "_Rs", "_C", "_LFE"};

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and never
// reach 0x80.
bool IsPlain(const std::string& name) {
  return !name.empty() &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Gives the first parameter of that name, or null when the component or the name is absent, so
// that callers keep their defaults.
const refhost::ParameterModel* FindParameter(const std::optional<refhost::ComponentModel>& component,
                                             const std::string& name) {
  if (!component) return nullptr;
  for (const refhost::ParameterModel& p : component->parameters)
    if (p.name && *p.name == name) return &p;
  return nullptr;
}

}  // namespace

std::vector<ExpectedTrack> ExpectedSession(const refhost::ExportSessionModel& session) {
  std::vector<ExpectedTrack> tracks;
  for (std::size_t t = 0; t < session.tracks.size(); ++t) {
    const auto& model = session.tracks[t];
    // A skipped track still counts in t, so an unnamed track behind two skipped ones is named
    // "Audio 3".
    if (!model || model->kind != 1 || model->clips.empty()) continue;
    std::string name = model->name.value_or("");
    if (!IsPlain(name)) name = "Audio " + std::to_string(t + 1);
    float volume = 1.0f;
    if (const refhost::ParameterModel* p = FindParameter(model->trackComponent, "volume")) volume = p->value.value_or(1.0f);
    // The panner's first parameter is taken as the pan. Its value runs from -100 to 100, its
    // keyframes from 0 to 1 in the opposite sense: a value of 40 gives a pan of 0.7, and so does a
    // first key of 0.3.
    float panValue = 0.0f;
    std::vector<CurvePoint> panKeys;
    if (model->panner && !model->panner->parameters.empty()) {
      const refhost::ParameterModel& p = model->panner->parameters[0];
      panValue = p.value.value_or(0.0f);
      if (p.keyframes)
        for (const refhost::KeyframeModel& k : *p.keyframes) panKeys.push_back({k.position, k.value});
    }
    // The export takes a track's pan from its first keyframe when it has keyframes.
    const float pan = panKeys.empty() ? (panValue + 100.0f) / 200.0f : 1.0f - panKeys.front().value;
    const std::int32_t channels = model->channelCount;
    for (std::int32_t k = 0; k < channels; ++k) {
      ExpectedTrack track;
      track.name = name;
      if (channels == 2 || channels == 6) track.name += kSixChannelSuffixes[k];
      else if (channels > 1) track.name += "_" + std::to_string(k + 1);
      track.volume = volume;
      float balance = 1.0f;
      if (channels == 1) {
        track.pan = panValue;
        track.panKeys = panKeys;
      } else if (channels == 2) {
        track.pan = k == 0 ? -100.0f : 100.0f;
        // With pan 0.7 the left channel gets 1 - 0.2 * 2 = 0.6 and the right keeps 1. From 0.49 to
        // 0.51 both keep full gain.
        if (k == 0 && pan > 0.51f) balance = 1.0f - (pan - 0.5f) * 2.0f;
        if (k == 1 && pan < 0.49f) balance = pan * 2.0f;
      }
      for (std::size_t c = 0; c < model->clips.size(); ++c) {
        const auto& clipModel = model->clips[c];
        if (!clipModel) continue;
        ExpectedClip clip;
        clip.name = clipModel->name.value_or("");
        if (!IsPlain(clip.name)) clip.name = "Clip " + std::to_string(c);
        clip.start = clipModel->start;
        clip.inPoint = clipModel->inPoint;
        clip.duration = clipModel->duration;
        if (clipModel->fadeIn) clip.fadeIn = clipModel->fadeIn->endTime - clipModel->fadeIn->startTime;
        // Measured from the fade's start to the clip's end: 48000 - 47040 gives 960. The fade's
        // own end time is not used.
        if (clipModel->fadeOut) clip.fadeOut = clipModel->duration - clipModel->fadeOut->startTime;
        clip.crossFadeWithPrevious = clipModel->crossFadeHeadClipId >= 0;
        float staticGain = 1.0f;
        if (const refhost::ParameterModel* p = FindParameter(clipModel->gainComponent, "static gain"))
          staticGain = p->value.value_or(1.0f);
        clip.staticGain = staticGain * balance;
        if (const refhost::ParameterModel* p = FindParameter(clipModel->gainComponent, "volume"))
          if (p->keyframes)
            for (const refhost::KeyframeModel& key : *p->keyframes) clip.gainKeys.push_back({key.position, key.value});
        clip.fileId = clipModel->fileId;
        clip.channel = k;
        track.clips.push_back(std::move(clip));
      }
      tracks.push_back(std::move(track));
    }
  }
  return tracks;
}
