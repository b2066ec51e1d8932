// An export session as the host would present it: what every ExportSession getter answers.
// An empty optional is a null answer. Tests fill these structures directly; the export document
// reader fills them from JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refhost/HostContext.h"
#include "refhost/ValueScale.h"

namespace refhost {

struct KeyframeModel {
  float value = 0.0f;
  std::int64_t position = 0;
};

struct ParameterModel {
  std::optional<std::string> name;
  std::optional<float> value;                            // GetParameterValue answers false without it
  std::optional<std::vector<KeyframeModel>> keyframes;    // GetKeyframes answers null without it
};

struct ComponentModel {
  std::optional<std::string> componentId;
  std::optional<std::string> displayName;
  std::vector<ParameterModel> parameters;
};

struct FadeModel {
  std::int64_t startTime = 0;
  std::int64_t endTime = 0;
};

struct ClipModel {
  std::int32_t id = 0;
  std::int32_t fileId = 0;
  std::int64_t inPoint = 0;
  std::int64_t duration = 0;
  std::int64_t start = 0;
  std::optional<std::string> name = std::string();
  std::int32_t crossFadeHeadClipId = -1;
  std::int32_t crossFadeTailClipId = -1;
  std::optional<FadeModel> fadeIn;
  std::optional<FadeModel> fadeOut;
  std::optional<ComponentModel> gainComponent;
};

struct TrackModel {
  std::int32_t kind = 1;
  std::optional<std::string> name = std::string();
  std::int32_t channelCount = 1;
  std::int32_t automationMode = 0;
  std::optional<ComponentModel> trackComponent = ComponentModel{};
  std::optional<ComponentModel> panner;
  std::vector<std::optional<ClipModel>> clips;
};

// How the runner synthesises a source file before the run.
struct SynthRequest {
  std::string format = "wav";  // "wav", "aif" or "aifc"
  std::int32_t bits = 16;
  std::int32_t channels = 1;
  std::int64_t frames = 0;
  std::optional<std::int32_t> sampleRate;            // the session's rate when absent
  // WAVE only: chunks written before "fmt " and between "fmt " and "data", each "ID" (a body of 4
  // bytes) or "ID:size" (a body of that many bytes, and its pad byte when the size is odd).
  std::vector<std::string> chunksBeforeFmt;
  std::vector<std::string> chunksBeforeData;
  std::optional<std::int32_t> blockAlign;            // WAVE only: written in place of the true value
};

struct SourceFileModel {
  std::int32_t id = 0;
  std::optional<std::string> path = std::string();
  std::int64_t sampleCount = 0;
  std::optional<SynthRequest> make;
};

struct TimeFormatModel {
  std::int32_t timeFormat = 2;
  std::int32_t frameRate = 25;
  bool ntsc = false;
  bool dropFrame = false;
  std::int32_t extra = 0;
};

struct ExportSessionModel {
  std::optional<std::string> name = std::string("Session");
  std::int32_t sampleRate = 48000;
  std::int32_t bitDepth = 16;
  TimeFormatModel timeFormat;
  std::int64_t startOffset = 0;
  bool embedMedia = false;
  bool messageList = true;
  ValueScale keyframeValueScale = ValueScale::kDecibel;
  ProgressScript progress;
  std::vector<std::optional<SourceFileModel>> sourceFiles;
  std::vector<std::optional<TrackModel>> tracks;
};

// The whole export document: the OMF file to write and the session.
struct ExportDocument {
  std::string path;
  ExportSessionModel session;
};

}  // namespace refhost
