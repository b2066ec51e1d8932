/*
 * Converts keyframe values between the host's scale and linear gain, passing them through
 * unchanged for kIdentity.
 */
#include "refhost/ValueScale.h"

#include <cmath>

namespace refhost {

std::optional<ValueScale> ParseValueScale(const std::string& name) {
  if (name == "dB") return ValueScale::kDecibel;
  if (name == "identity") return ValueScale::kIdentity;
  return std::nullopt;
}

const char* ValueScaleName(ValueScale scale) { return scale == ValueScale::kDecibel ? "dB" : "identity"; }

float KeyframeValueToLinear(ValueScale scale, float hostValue) {
  if (scale == ValueScale::kIdentity) return hostValue;
  // For example, -20 dB gives 10^-1 = 0.1.
  return static_cast<float>(std::pow(10.0, static_cast<double>(hostValue) / 20.0));
}

float LinearToGainValue(ValueScale scale, float linear) {
  if (scale == ValueScale::kIdentity) return linear;
  // The negated test also catches NaN, which gives -144 instead of reaching log10.
  if (!(linear > 0.0f)) return -144.0f;
  return static_cast<float>(20.0 * std::log10(static_cast<double>(linear)));
}

}  // namespace refhost
