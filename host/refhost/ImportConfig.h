// How the host answers an import: asset folder, locator resolution, gain rule, progress script,
// and the calls it refuses (null answers).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "refhost/HostContext.h"
#include "refhost/ValueScale.h"

namespace refhost {

struct Refusals {
  std::vector<std::int32_t> mediaAssetIds;  // CreateMediaAsset by ID
  std::vector<std::int32_t> trackCalls;     // CreateTrack by call ordinal, from 1 (track IDs repeat)
  bool allTracks = false;
  std::vector<std::int32_t> clipIds;        // CreateClip by ID
};

struct TrackParts {
  bool panner = true;
  bool pannerKeyframes = true;
  bool fader = true;
};

struct ClipParts {
  bool fadeIn = true;
  bool fadeOut = true;
  bool gainComponent = true;
  bool gainKeyframes = true;
};

struct ImportSessionModel {
  std::optional<std::string> assetFolder;            // without a trailing separator; null answer without it
  bool messageList = true;
  ValueScale gainValueScale = ValueScale::kDecibel;
  std::map<std::string, std::string> locators;       // exact locator text -> path
  ProgressScript progress;
  Refusals refuse;
  TrackParts trackParts;
  ClipParts clipParts;
};

struct ImportDocument {
  std::string path;  // the OMF file to read
  ImportSessionModel session;
};

// ResolveFileLocator's rule after the map: "file://" (and an optional "localhost") stripped and
// %-escapes decoded; any other text unchanged.
std::string ResolveLocatorText(const std::string& locator);

}  // namespace refhost
