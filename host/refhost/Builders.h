// Fixture helpers for export sessions in the host's own conventions (panner and gain component
// layouts, source files synthesised by the runner), so that tests build sessions in a few lines.
#pragma once

#include <string>
#include <vector>

#include "refhost/ExportModel.h"

namespace refhost {

// A source file the runner writes before the run; the needed sample count is the file's own
// (frames for WAVE, frames x channels for AIFF and AIFC, as the host counts them).
SourceFileModel MadeSource(std::int32_t id, const std::string& path, const std::string& format, std::int64_t frames,
                          std::int32_t channels = 1, std::int32_t bits = 16);

ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
              std::int64_t inPoint = 0, const std::string& name = "clip");

// The stereo panner: parameter 0 "Pan" (-100 left .. 100 right), keyframes 1 - position.
ComponentModel Panner(float value, std::vector<KeyframeModel> keyframes = {});
// The clip gain component: parameter 0 "volume" with its keyframes (host units), parameter 1 "static gain".
ComponentModel ClipGain(float staticGain, std::vector<KeyframeModel> volumeKeyframes = {});
// The track's fader: one "volume" parameter.
ComponentModel Fader(float volume);

TrackModel AudioTrack(const std::string& name, std::vector<ClipModel> clips, std::int32_t channels = 1);

}  // namespace refhost
