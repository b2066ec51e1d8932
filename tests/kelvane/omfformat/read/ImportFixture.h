// Imports an OMF file through the OMF format object into the in-house destination, optionally
// with stand-in media channels registered for every master and file mob first, and keeps the
// resulting track lists for the test to look at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

std::string SampleFile(const std::string& name);  // path of a sample OMF file
bool SamplesPresent();

struct ImportedEvent {
  std::int32_t editPoint, length, rampUp, rampDown, datasetOffset;
  std::string media;
  float startGain, endGain;
};

struct ImportedTrack {
  std::string name;
  std::int32_t gainNum, panNum;
  std::vector<ImportedEvent> events;
};

struct ImportResult {
  omfErr_t openResult = -1;
  bool imported = false;
  int thrown = 0;  // a toolkit code that left the import
  std::vector<std::vector<ImportedTrack>> compositions;
  std::vector<std::string> compositionNames;  // as the destination received them
  std::int32_t mediaDataCount = 0, aiffCount = 0, waveCount = 0, sd2Count = 0, revision = -1, stereoClips = 0;
  std::string company, product;
  ProductVersion version{};
  TimecodeValue timecode{};
  RationalU32 editRate{}, sampleRate{};
};

struct ImportOptions {
  bool fakeMedia = false;            // a channel for every master and file mob, keyed by mob ID
  std::uint32_t mediaSamples = 1u << 30;  // sample count of those channels
  std::uint32_t sampleRate100 = 4410000;  // destination rate in hundredths
  // The destination channel of the file mob with this mob ID text throws a toolkit code when the
  // destination asks it for its metrics, as a failing media read inside a track would.
  std::string throwingMedia;
};

class ImportRun {
 public:
  explicit ImportRun(const std::string& path, ImportOptions options = {});

  ImportResult result;
  LogCapture log;
  std::string LogText() const { return log.LogText(); }
};
