// Export sessions run through the built OMF.vesp, loaded by path as an editor loads it, and the
// written file read back through the same library; sox and the listing judge what came out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListingLines.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"

class ExportRoad : public ::testing::Test {
 protected:
  void SetUp() override;

  refhost::RunOutcome Export(const refhost::ExportSessionModel& session, const std::string& omfPath,
                             const refhost::BeforeRun& before = {});
  // Imports into `assetFolder`; the media assets' files are in creation order.
  refhost::RunOutcome Import(const std::string& omfPath, const std::string& assetFolder);
  static std::vector<std::string> AssetFiles(const refhost::RunOutcome& imported);
  static std::vector<refhost::MessageRecord> Messages(const refhost::RunOutcome& outcome);
  static bool HasWarning(const refhost::RunOutcome& outcome, std::int32_t number);
  // The first warning text that contains `part`; empty when there is none.
  static std::string WarningText(const refhost::RunOutcome& outcome, const std::string& part);

  refhost::PluginLibrary library;
  TempDir dir;
  TempDir appData;
};

// A source the runner synthesises at the session's rate.
refhost::SourceFileModel MadeSource(std::int32_t id, const std::string& path, const std::string& format,
                                    std::int32_t bits, std::int32_t channels, std::int64_t frames);
// A session of one audio track per source (as many channels as the source, one clip over the
// whole source) and a picture track, so that the host's track count passes.
refhost::ExportSessionModel OneTrackPerSource(std::vector<refhost::SourceFileModel> sources, std::int32_t bits,
                                              bool embed);

// Channel `channel` (from 0) of a synthesised source: its first `frames` samples, and the checksum
// that the listing gives a stream of them.
std::vector<std::int32_t> MadeChannel(std::int32_t bits, std::int32_t channel, std::int64_t frames);
std::string MadeChannelChecksum(std::int32_t bits, std::int32_t channel, std::int64_t frames);

// Channel `channel` (from 1) of the file as sox reads it: signed little-endian samples of `bits`.
std::string SoxChannel(const std::string& path, std::int32_t bits, std::int32_t channel);
std::vector<std::string> ListingLines(const std::string& omfPath);
