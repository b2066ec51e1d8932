// Fixture helpers for export sessions in the host's own conventions (panner and gain component
// layouts, source files synthesised by the runner), so that tests build sessions in a few lines.
#pragma once

#include <string>
#include <vector>

#include "refhost/ExportSpec.h"

namespace refhost {

// A source file the runner writes before the run; the needed sample count is the file's own
// (frames for WAVE, frames x channels for AIFF and AIFC, as the host counts them).
SourceFileSpec MadeSource(std::int32_t id, const std::string& path, const std::string& format, std::int64_t frames,
                          std::int32_t channels = 1, std::int32_t bits = 16);

ClipSpec Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
              std::int64_t inPoint = 0, const std::string& name = "clip");

// The stereo panner: parameter 0 "Pan" (-100 left .. 100 right), keyframes 1 - position.
ComponentSpec Panner(float value, std::vector<KeyframeSpec> keyframes = {});
// The clip gain component: parameter 0 "volume" with its keyframes (host units), parameter 1 "static gain".
ComponentSpec ClipGain(float staticGain, std::vector<KeyframeSpec> volumeKeyframes = {});
// The track's fader: one "volume" parameter.
ComponentSpec Fader(float volume);

TrackSpec AudioTrack(const std::string& name, std::vector<ClipSpec> clips, std::int32_t channels = 1);

}  // namespace refhost
