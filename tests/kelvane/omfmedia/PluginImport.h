// A fixture file written through the toolkit and imported through the built OMF.vesp, loaded as
// an editor loads it, into a fresh asset folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaFixture.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"
#include "support/TempDir.h"

class PluginImport : public ::testing::Test {
 protected:
  void SetUp() override;
  // Writes the fixture and imports it; the import must succeed.
  void Run(const std::vector<FixtureMedia>& media, const FixtureOptions& options);
  std::string Assets() const { return dir.File("assets"); }
  // The path of the host asset a clip plays, or empty.
  std::string AssetPath(const refhost::ImportClipObject& clip) const;

  TempDir dir;
  refhost::PluginLibrary library;
  std::vector<std::string> ids;  // the file mobs' IDs, one per media
  refhost::RunOutcome outcome;
};
