// The clips of a multichannel file are named the same whether the file's audio is embedded in
// the OMF file or referenced beside it: one name per channel, as the embedded import gives them.
#include <gtest/gtest.h>

#include "PluginImport.h"

namespace {

class ReferencedNames : public PluginImport {
 protected:
  // The clip names of every track, in the host's order.
  std::vector<std::string> ClipNames(const std::vector<FixtureMedia>& media) {
    Run(media, {});
    std::vector<std::string> names;
    if (HasFatalFailure()) return names;
    for (const refhost::ImportTrackObject* t : outcome.host->importSession()->tracks)
      for (const refhost::ImportClipObject* c : t->clips) names.push_back(c->name.value_or("(none)"));
    return names;
  }
};

TEST_F(ReferencedNames, EveryChannelsClipIsNamedAsTheEmbeddedImportNamesIt) {
  for (std::int32_t channels : {2, 6}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    FixtureMedia m;
    m.name = channels == 2 ? "score" : "six";
    m.channels = channels;
    m.frames = 2000;
    // Channel k's clip is named after its master mob, made unique by the channels before it.
    std::vector<std::string> perChannel = {m.name};
    for (std::int32_t k = 1; k < channels; ++k) perChannel.push_back(m.name + "_" + std::to_string(k));
    EXPECT_EQ(ClipNames({m}), perChannel) << "embedded";
    m.external = true;
    m.codec = "WAVE";
    EXPECT_EQ(ClipNames({m}), perChannel) << "referenced";
  }
}

}  // namespace
