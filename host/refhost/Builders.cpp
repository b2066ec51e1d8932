/*
 * Builds export models by filling in a few fields and leaving the rest at the model's defaults. A
 * clip refers to its source only by number: the fileId given to Clip has to equal the id given to
 * MadeSource, and nothing here checks that. Clips then go into AudioTrack, which adds a fader
 * itself, while panner and gain components are returned for the caller to attach.
 */
#include "refhost/Builders.h"

namespace refhost {

SourceFileModel MadeSource(std::int32_t id, const std::string& path, const std::string& format, std::int64_t frames,
                          std::int32_t channels, std::int32_t bits) {
  SynthRequest make;
  make.format = format;
  make.bits = bits;
  make.channels = channels;
  make.frames = frames;
  SourceFileModel file;
  file.id = id;
  file.path = path;
  // For 48000 stereo frames this gives 48000 for "wav" and 96000 for any other format string.
  file.sampleCount = format == "wav" ? frames : frames * channels;
  file.make = make;
  return file;
}

ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration, std::int64_t inPoint,
              const std::string& name) {
  ClipModel clip;
  clip.id = id;
  clip.fileId = fileId;
  clip.start = start;
  clip.duration = duration;
  clip.inPoint = inPoint;
  clip.name = name;
  return clip;
}

ComponentModel Panner(float value, std::vector<KeyframeModel> keyframes) {
  ComponentModel panner;
  panner.componentId = "Soundloom.StereoPanner";
  panner.displayName = "StereoPanner";
  ParameterModel pan;
  pan.name = "Pan";
  pan.value = value;
  // An empty list leaves the field at its default instead of assigning an empty set of keyframes.
  if (!keyframes.empty()) pan.keyframes = std::move(keyframes);
  panner.parameters.push_back(std::move(pan));
  return panner;
}

ComponentModel ClipGain(float staticGain, std::vector<KeyframeModel> volumeKeyframes) {
  ComponentModel gain;
  ParameterModel volume;
  volume.name = "volume";
  // The static value of "volume" is fixed at 0; callers shape it through keyframes and pass a
  // constant level as staticGain.
  volume.value = 0.0f;
  if (!volumeKeyframes.empty()) volume.keyframes = std::move(volumeKeyframes);
  ParameterModel level;
  level.name = "static gain";
  level.value = staticGain;
  // The order matters, since parameters are known by position: "volume" is 0 and "static gain" is
  // 1.
  gain.parameters = {std::move(volume), std::move(level)};
  return gain;
}

ComponentModel Fader(float volume) {
  ComponentModel fader;
  ParameterModel p;
  p.name = "volume";
  p.value = volume;
  fader.parameters.push_back(std::move(p));
  return fader;
}

TrackModel AudioTrack(const std::string& name, std::vector<ClipModel> clips, std::int32_t channels) {
  TrackModel track;
  track.name = name;
  track.channelCount = channels;
  // Each track starts with its fader at 1.0; a caller wanting another level replaces
  // trackComponent afterwards.
  track.trackComponent = Fader(1.0f);
  for (ClipModel& clip : clips) track.clips.emplace_back(std::move(clip));
  return track;
}

}  // namespace refhost
