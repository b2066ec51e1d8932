// The host's keyframe value rules: volume keyframes in dB (so a conversion the plug-in forgets
// shows in every test), or values passed as they are.
#pragma once

#include <optional>
#include <string>

namespace refhost {

enum class ValueScale { kDecibel, kIdentity };

std::optional<ValueScale> ParseValueScale(const std::string& name);  // "dB" or "identity"
const char* ValueScaleName(ValueScale scale);

// Host value -> linear gain: 10^(v/20).
float KeyframeValueToLinear(ValueScale scale, float hostValue);
// Linear gain -> host value: 20 log10(g); g <= 0 gives -144.
float LinearToGainValue(ValueScale scale, float linear);

}  // namespace refhost
