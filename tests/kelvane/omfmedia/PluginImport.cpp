/*
 * Writes the fixture file, imports it through the loaded plugin and keeps IDs and outcome in
 * members, which a later run in the same test replaces.
 */
#include "PluginImport.h"

#include <cstdlib>

void PluginImport::SetUp() {
#ifndef _WIN32
  ::setenv("XDG_DATA_HOME", dir.File("appdata").c_str(), 1);
#endif
  ASSERT_TRUE(library.Open(OMF_PLUGIN_PATH)) << library.error();
  omf = dir.File("fixture.omf");
  assets = dir.File("assets");
}

void PluginImport::Write(const std::vector<FixtureMedia>& media, const FixtureOptions& options) {
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  // Held until the session is stopped, since a failed ASSERT returns at once and would leave the
  // session open.
  const omfErr_t written = WriteMediaFixture(omf, media, options);
  omfsSessionStop();
  ASSERT_EQ(written, OM_ERR_NONE);
  ids = FixtureFileMobIds();
}

void PluginImport::Import(std::optional<std::string> folder) {
  refhost::ImportDocument doc;
  doc.path = omf;
  doc.session.assetFolder = folder ? *folder : assets;
  outcome = refhost::RunImportDocument(doc, library.Entry());
}

void PluginImport::Run(const std::vector<FixtureMedia>& media, const FixtureOptions& options) {
  Write(media, options);
  // A fatal failure in Write returns only from Write; without this check the import would still
  // run.
  if (HasFatalFailure()) return;
  Import();
  ASSERT_EQ(outcome.conversionResult, 0);
}

std::string PluginImport::AssetPath(const refhost::ImportClipObject& clip) const {
  // A clip without an asset ID, or whose asset has no path, falls through to the empty string.
  for (const refhost::MediaAssetObject* a : outcome.host->importSession()->mediaAssets)
    if (clip.mediaAssetId && a->id == *clip.mediaAssetId && a->filePath) return *a->filePath;
  return {};
}
