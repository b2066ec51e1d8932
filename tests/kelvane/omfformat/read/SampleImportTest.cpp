// Every sample file imported through the OMF format object into the in-house destination; the
// events are checked against the reference listings, converted to samples at 44100 Hz.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ImportFixture.h"

namespace {

// Edit units at 29.97 fps as samples at 44100 Hz, truncated as the destination converts.
std::int32_t At2997(std::int64_t units) { return static_cast<std::int32_t>(units * 100 * 44100 / 2997); }

struct SampleCase {
  const char* name;
  omfErr_t open;
  std::vector<std::size_t> soundTracks;  // per imported composition
};

class EverySample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(EverySample, OpensAndImportsItsCompositionsWithoutMedia) {
  if (!SamplesPresent()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  const SampleCase& c = GetParam();
  ImportRun run(SampleFile(std::string(c.name) + ".omf"));
  const ImportResult& r = run.result;
  ASSERT_EQ(r.openResult, c.open);
  if (c.open != 0) return;
  EXPECT_TRUE(r.imported);
  EXPECT_EQ(r.thrown, 0);
  ASSERT_EQ(r.compositions.size(), c.soundTracks.size());
  for (std::size_t i = 0; i < c.soundTracks.size(); ++i) {
    EXPECT_EQ(r.compositions[i].size(), c.soundTracks[i]) << "composition " << i;
    // No converted file can be written into the fixture's missing asset folder: a clip comes only
    // as an offline clip that names its media.
    for (const ImportedTrack& t : r.compositions[i])
      for (const ImportedEvent& e : t.events) EXPECT_FALSE(e.media.empty()) << t.name;
  }
  const std::string log = run.LogText();
  EXPECT_NE(log.find("Master MOB(s)"), std::string::npos);
  EXPECT_NE(log.find("End Quillane"), std::string::npos);
}

// The composition count and sound tracks of the listings. MkComp2x's compositions both fail at a
// sound slot that is not a track; CmplxIMA is a 1.x file in a 2.x container, which is refused.
INSTANTIATE_TEST_SUITE_P(Samples, EverySample,
                         ::testing::Values(SampleCase{"CDCI", 0, {}}, SampleCase{"CmplxIMA", 16, {}},
                                           SampleCase{"CompIter", 0, {0, 0, 0}}, SampleCase{"Complx1x", 0, {2}},
                                           SampleCase{"Complx2x", 0, {2}}, SampleCase{"DelMob", 0, {}},
                                           SampleCase{"DupMob2x", 0, {0, 0, 0, 0, 0}}, SampleCase{"Film2x", 0, {2}},
                                           SampleCase{"M2xF1x", 0, {}}, SampleCase{"ManyO2x", 0, {1}},
                                           SampleCase{"Media2x", 0, {}}, SampleCase{"MkComp2x", 0, {}},
                                           SampleCase{"MkTape2x", 0, {}}, SampleCase{"PrivR2x", 0, {}},
                                           SampleCase{"SimpFX1x", 0, {1}}, SampleCase{"SimpFX2x", 0, {1}},
                                           SampleCase{"Simple1x", 0, {0}}, SampleCase{"Simple2x", 0, {0}},
                                           SampleCase{"TstAttr1x", 0, {}}, SampleCase{"TstAttr2x", 0, {}},
                                           SampleCase{"WriteIll", 0, {}}, SampleCase{"rawRef", 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SampleImport, OpenReadsRevisionMediaCountsAndIdentification) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  struct Expect {
    const char* name;
    std::int32_t revision, media, aiff, wave;
    const char* product;
  };
  for (const Expect& e : {Expect{"Complx1x", 0, 3, 2, 0, "Make Complex UnitTest"},
                          Expect{"Complx2x", 2, 3, 2, 0, "Make Complex UnitTest"},
                          Expect{"Media2x", 2, 52, 7, 6, "Media UnitTest"}, Expect{"CDCI", 2, 1, 0, 0, "Make OMF Locators UnitTest"}}) {
    SCOPED_TRACE(e.name);
    ImportRun run(SampleFile(std::string(e.name) + ".omf"));
    EXPECT_EQ(run.result.revision, e.revision);
    EXPECT_EQ(run.result.mediaDataCount, e.media);
    EXPECT_EQ(run.result.aiffCount, e.aiff);
    EXPECT_EQ(run.result.waveCount, e.wave);
    EXPECT_EQ(run.result.company, "OMF Developers Desk");
    EXPECT_EQ(run.result.product, e.product);
    EXPECT_EQ(run.result.version.major, 2);
  }
}

TEST(SampleImport, CompositionTimecodeAndEditRateComeFromTheFirstTimecodeTrack) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportRun complex(SampleFile("Complx2x.omf"));
  EXPECT_EQ(complex.result.timecode.startFrame, 0u);
  EXPECT_EQ(complex.result.timecode.drop, 1u);
  EXPECT_EQ(complex.result.timecode.fps, 30);
  EXPECT_EQ(complex.result.editRate.numerator, 2997u);
  EXPECT_EQ(complex.result.editRate.denominator, 100u);
  // The fixture's asset folder does not exist: the files cannot be written, but the media objects
  // stay, offline, and the vote counts their rate.
  EXPECT_EQ(complex.result.sampleRate.numerator, 44100u);
  EXPECT_NE(complex.LogText().find(" TC: start 0 rate 30 fps Drop"), std::string::npos);

  ImportRun noTimecode(SampleFile("Media2x.omf"));
  EXPECT_EQ(noTimecode.result.timecode.startFrame, 108000u);
  EXPECT_EQ(noTimecode.result.timecode.fps, 30);
  EXPECT_EQ(noTimecode.result.editRate.numerator, 30u);
  EXPECT_EQ(noTimecode.result.editRate.denominator, 1u);
}

TEST(SampleImport, ClipsWithoutSamplesAreLoggedAndMakeNoEvent) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportRun run(SampleFile("Complx2x.omf"));
  const std::string log = run.LogText();
  EXPECT_NE(log.find("File has 1 Master MOB(s)"), std::string::npos);
  EXPECT_NE(log.find("Composition has 2 Sound Tracks"), std::string::npos);
  EXPECT_NE(log.find("Importing Track ATrack2: ID 2 at 29.97 fps"), std::string::npos);
}

// The two revisions of the same composition give the same events; the 1.x tracks have no names.
TEST(SampleImport, ComplexCompositionEventsMatchTheListingInBothRevisions) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  for (const char* name : {"Complx1x", "Complx2x"}) {
    SCOPED_TRACE(name);
    ImportOptions options;
    options.fakeMedia = true;
    ImportRun run(SampleFile(std::string(name) + ".omf"), options);
    ASSERT_EQ(run.result.compositions.size(), 1u);
    const auto& tracks = run.result.compositions[0];
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].name, name == std::string("Complx1x") ? "Lisa Mob1" : "ATrack2");
    EXPECT_EQ(tracks[1].name, name == std::string("Complx1x") ? "Lisa Mob2" : "ATrack3");
    // ATrack2: a clip of 60 units from 8 with fades of 2 at both ends.
    ASSERT_EQ(tracks[0].events.size(), 1u);
    const ImportedEvent& a = tracks[0].events[0];
    EXPECT_EQ(a.rampUp, At2997(2));
    EXPECT_EQ(a.rampDown, At2997(2));
    EXPECT_EQ(a.editPoint, At2997(2));
    EXPECT_EQ(a.length, At2997(60) - 2 * At2997(2));
    EXPECT_EQ(a.datasetOffset, At2997(8) + At2997(2));
    // ATrack3: 60 units from 13, no fades.
    ASSERT_EQ(tracks[1].events.size(), 1u);
    const ImportedEvent& b = tracks[1].events[0];
    EXPECT_EQ(b.editPoint, 0);
    EXPECT_EQ(b.length, At2997(60));
    EXPECT_EQ(b.datasetOffset, At2997(13));
    // Each track plays the file mob that its master-mob track leads to.
    EXPECT_FALSE(a.media.empty());
    EXPECT_NE(a.media, b.media);
  }
}

// Clips, a transition between two of them, clips inside pan and gain effects and a filler.
TEST(SampleImport, EffectsAndTransitionsGiveOneEventPerPlayedClip) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(SampleFile("SimpFX2x.omf"), options);
  ASSERT_EQ(run.result.compositions.size(), 1u);
  ASSERT_EQ(run.result.compositions[0].size(), 1u);
  const ImportedTrack& t = run.result.compositions[0][0];
  EXPECT_EQ(t.name, "Audio Track 2");
  // The track-level pan and gain effects carry the constant 1/3.
  EXPECT_EQ(t.panNum, static_cast<std::int32_t>(1.0f / 3.0f * 536870912.0f));
  EXPECT_EQ(t.gainNum, static_cast<std::int32_t>(1.0f / 3.0f * 536870912.0f));
  struct Expected {
    std::int64_t start, offset, fadeIn, fadeOut;
  };
  // Listing: clip @0 from 100 into a 25-unit transition; clip from 700 out of it; the inputs of
  // pan, gain and stereo gain (from 200) at 175, 275, 375; a clip at 475 into a transition and
  // one at 550 out of it; then the filler.
  const Expected expected[] = {{0, 100, 0, 25},   {75, 700, 25, 0},  {175, 200, 0, 0}, {275, 200, 0, 0},
                               {375, 200, 0, 0},  {475, 700, 0, 25}, {550, 700, 25, 0}};
  ASSERT_EQ(t.events.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const ImportedEvent& e = t.events[i];
    const Expected& x = expected[i];
    EXPECT_EQ(e.editPoint, At2997(x.start) + At2997(x.fadeIn));
    EXPECT_EQ(e.rampUp, At2997(x.fadeIn));
    EXPECT_EQ(e.rampDown, At2997(x.fadeOut));
    EXPECT_EQ(e.length, At2997(100) - At2997(x.fadeIn) - At2997(x.fadeOut));
    EXPECT_EQ(e.datasetOffset, At2997(x.offset) + At2997(x.fadeIn));
  }
}

TEST(SampleImport, FirstRevisionTransitionsWithoutEffectStillGiveTheirClipsFades) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(SampleFile("SimpFX1x.omf"), options);
  ASSERT_EQ(run.result.compositions.size(), 1u);
  const ImportedTrack& t = run.result.compositions[0].at(0);
  ASSERT_EQ(t.events.size(), 4u);
  EXPECT_EQ(t.events[0].rampDown, At2997(25));
  EXPECT_EQ(t.events[1].editPoint, At2997(75) + At2997(25));
  EXPECT_EQ(t.events[1].rampUp, At2997(25));
  EXPECT_EQ(t.events[2].editPoint, At2997(175));
  EXPECT_EQ(t.events[3].editPoint, At2997(275));
  EXPECT_EQ(t.events[3].datasetOffset, At2997(700));
}

TEST(SampleImport, TwentyFourFramesPerSecondTracksConvertAtTheirOwnRate) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun run(SampleFile("Film2x.omf"), options);
  ASSERT_EQ(run.result.compositions.size(), 1u);
  for (const ImportedTrack& t : run.result.compositions[0]) {
    SCOPED_TRACE(t.name);
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].editPoint, 0);
    EXPECT_EQ(t.events[0].length, 10 * 44100 / 24);
    EXPECT_EQ(t.events[0].datasetOffset, 5 * 44100 / 24);
    EXPECT_EQ(t.events[1].editPoint, 10 * 44100 / 24);
    EXPECT_EQ(t.events[1].length, 20 * 44100 / 24);
    EXPECT_EQ(t.events[1].datasetOffset, 0);
  }
}

TEST(SampleImport, ATrackWhoseWalkFailsIsSkippedAndTheNextOneImported) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportOptions options;
  options.fakeMedia = true;
  ImportRun first(SampleFile("Complx2x.omf"), options);
  ASSERT_EQ(first.result.compositions.at(0).size(), 2u);
  options.throwingMedia = first.result.compositions[0][0].events.at(0).media;

  ImportRun run(SampleFile("Complx2x.omf"), options);
  ASSERT_EQ(run.result.compositions.size(), 1u);
  const auto& tracks = run.result.compositions[0];
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_TRUE(tracks[0].events.empty());
  EXPECT_EQ(tracks[1].events.size(), 1u);
  EXPECT_NE(run.LogText().find("OMF Track Import Failed"), std::string::npos);
  EXPECT_TRUE(run.result.imported);
}

TEST(SampleImport, ACompositionThatFailsIsLoggedAndTheImportGoesOn) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  ImportRun run(SampleFile("MkComp2x.omf"));
  EXPECT_TRUE(run.result.imported);
  const std::string log = run.LogText();
  EXPECT_NE(log.find("File has 2 composition(s)"), std::string::npos);
  EXPECT_NE(log.find("OMF Composition Import Failed"), std::string::npos);
  EXPECT_NE(log.find("Importing Composition Huge Offset Mob"), std::string::npos);
}

TEST(SampleImport, AFileThatIsNotOmfIsRefusedAtOpen) {
  TempDir dir;
  const std::string path = dir.File("not.omf");
  ASSERT_TRUE(WriteWholeFile(path, std::string(4096, 'x')));
  ImportRun run(path);
  EXPECT_NE(run.result.openResult, 0);
  ImportRun missing(dir.File("missing.omf"));
  EXPECT_NE(missing.result.openResult, 0);
}

}  // namespace
