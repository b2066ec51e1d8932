// What the user must find after importing an exported session: the session itself, changed only
// by the transformations the OMF export makes on purpose (kAllowedChanges).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refhost/ExportModel.h"

struct AllowedChange {
  const char* name;
  const char* reason;
};
extern const std::vector<AllowedChange> kAllowedChanges;

struct CurvePoint {
  std::int64_t position = 0;
  float value = 0.0f;
};

struct ExpectedClip {
  std::string name;
  std::int64_t start = 0, inPoint = 0, duration = 0;
  std::int64_t fadeIn = 0, fadeOut = 0;  // lengths; 0 without a fade
  bool crossFadeWithPrevious = false;
  float staticGain = 1.0f;
  std::vector<CurvePoint> gainKeys;  // host units (dB), source positions
  std::int32_t fileId = 0;
  std::int32_t channel = 0;  // of the source file
};

struct ExpectedTrack {
  std::string name;
  float volume = 1.0f;
  float pan = 0.0f;                  // the panner's value, -100 left .. 100 right
  std::vector<CurvePoint> panKeys;   // host keyframe values; empty when the pan is constant
  std::vector<ExpectedClip> clips;
};

std::vector<ExpectedTrack> ExpectedSession(const refhost::ExportSessionModel& session);
