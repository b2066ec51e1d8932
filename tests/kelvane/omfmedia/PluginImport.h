// A fixture file written through the toolkit and imported through the built OMF.vesp, loaded as
// an editor loads it, into a fresh asset folder.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MediaFixture.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"
#include "support/TempDir.h"

class PluginImport : public ::testing::Test {
 protected:
  void SetUp() override;
  // The lister runs a toolkit session of its own: the writer's lasts only for the writing.
  void Write(const std::vector<FixtureMedia>& media, const FixtureOptions& options = {});
  // Imports the written fixture into `folder` (the fresh asset folder when none is given).
  void Import(std::optional<std::string> folder = std::nullopt);
  // Writes the fixture and imports it; the import must succeed.
  void Run(const std::vector<FixtureMedia>& media, const FixtureOptions& options);
  // The converted file of a media, by its place in the fixture.
  std::string AiffOf(std::size_t media) const { return assets + "/" + ids[media] + ".aif"; }
  // The path of the host asset a clip plays, or empty.
  std::string AssetPath(const refhost::ImportClipObject& clip) const;

  TempDir dir;
  refhost::PluginLibrary library;
  std::string omf, assets;
  std::vector<std::string> ids;  // the file mobs' IDs, one per media
  refhost::RunOutcome outcome;
};
