#include "PluginImport.h"

#include <cstdlib>

void PluginImport::SetUp() {
#ifndef _WIN32
  ::setenv("XDG_DATA_HOME", dir.File("appdata").c_str(), 1);
#endif
  ASSERT_TRUE(library.Open(OMF_PLUGIN_PATH)) << library.error();
}

void PluginImport::Run(const std::vector<FixtureMedia>& media, const FixtureOptions& options) {
  const std::string omf = dir.File("fixture.omf");
  ASSERT_EQ(omfsSessionStart(), OM_ERR_NONE);
  const omfErr_t written = WriteMediaFixture(omf, media, options);
  omfsSessionStop();
  ASSERT_EQ(written, OM_ERR_NONE);
  ids = FixtureFileMobIds();
  refhost::ImportDocument doc;
  doc.path = omf;
  doc.session.assetFolder = Assets();
  outcome = refhost::RunImportDocument(doc, library.Entry());
  ASSERT_EQ(outcome.conversionResult, 0);
}

std::string PluginImport::AssetPath(const refhost::ImportClipObject& clip) const {
  for (const refhost::MediaAssetObject* a : outcome.host->importSession()->mediaAssets)
    if (clip.mediaAssetId && a->id == *clip.mediaAssetId && a->filePath) return *a->filePath;
  return {};
}
