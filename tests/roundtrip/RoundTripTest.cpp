// Sessions exported through the built plug-in and imported back must be the sessions the user
// made, in both media modes, up to the changes kAllowedChanges names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ExportedFileCheck.h"
#include "ExpectedSession.h"
#include "RoundTripRun.h"
#include "SessionComparison.h"
#include "SessionGenerator.h"
#include "refhost/Builders.h"
#include "refhost/HostPaths.h"
#include "support/AiffSamples.h"
#include "support/TempDir.h"

namespace {

// Exports sessions through the loaded plug-in, imports the resulting OMF files and compares what
// arrives with what ExpectedSession predicts. Run does this for one session and returns the
// differences as text, so an empty list means success; some tests then look at single values of
// the trip it hands back. The library is loaded once per suite and shared through static pointers,
// while the trips work in temporary folders of their own. The bool parameter chooses embedded or
// referenced media, and because Run reads it, only TEST_P tests may call Run.
class RoundTripTest : public ::testing::TestWithParam<bool> {
 protected:
  // GoogleTest treats the TEST_P tests and the TEST_F test as two suites, so this and
  // TearDownTestSuite run once for each. The log folder must be set before Open and is deleted
  // after the library, which may use it for as long as it is loaded.
  static void SetUpTestSuite() {
    s_appData = new TempDir;
#ifndef _WIN32
    // The loaded library asks the system for its log folder; keep the log in a folder of the test's.
    ::setenv("XDG_DATA_HOME", s_appData->path().c_str(), 1);
#endif
    s_plugin = new refhost::PluginLibrary;
    ASSERT_TRUE(s_plugin->Open(OMF_PLUGIN_PATH)) << s_plugin->error();
  }
  static void TearDownTestSuite() {
    delete s_plugin;
    delete s_appData;
  }

  bool embedded() const { return GetParam(); }

  // Exports and imports `session`; returns every difference.
  std::vector<std::string> Run(const refhost::ExportSessionModel& session, const TempDir& dir, RoundTrip* kept = nullptr) {
    RoundTrip trip = RunRoundTrip(session, embedded(), dir.path(), *s_plugin);
    std::vector<std::string> found;
    // The import is tried even after a failed export, so both failures can be listed, the export's
    // with the host messages that explain it.
    if (!trip.exported.Succeeded()) {
      std::string messages;
      for (const refhost::MessageRecord& m : trip.exported.host->context().messages())
        messages += " " + m.op + " " + std::to_string(m.number) + (m.text ? " \"" + *m.text + "\"" : "");
      found.push_back("export failed with " + std::to_string(trip.exported.conversionResult) + ":" + messages);
    }
    if (!trip.imported.Succeeded()) found.push_back("import failed with " + std::to_string(trip.imported.conversionResult));
    for (const std::string& check : trip.imported.hostChecks) found.push_back("host check: " + check);
    // After a failed trip the comparison would only bury the cause under missing tracks and clips,
    // so it runs just when nothing has been found so far.
    if (found.empty()) {
      for (const std::string& problem : CheckExportedFile(trip.omfPath)) found.push_back("exported file: " + problem);
      const std::vector<ExpectedTrack> expected = ExpectedSession(session);
      ComparisonInput input{&expected, &trip.session(), &session, embedded()};
      for (std::string& d : CompareSessions(input)) found.push_back(std::move(d));
    }
    // Moved last, because everything above still reads trip. The caller gets it after a failure
    // too, so it must check before relying on the session.
    if (kept) *kept = std::move(trip);
    return found;
  }

  static TempDir* s_appData;
  static refhost::PluginLibrary* s_plugin;
};

TempDir* RoundTripTest::s_appData = nullptr;
refhost::PluginLibrary* RoundTripTest::s_plugin = nullptr;

refhost::ExportSessionModel NewUserSession(const std::string& media) {
  refhost::ExportSessionModel session;
  session.name = "First mix";
  session.sourceFiles.push_back(refhost::MadeSource(1, refhost::ResolveAgainst(media, "song.wav"), "wav", 100000));
  session.sourceFiles.push_back(refhost::MadeSource(2, refhost::ResolveAgainst(media, "chorus.wav"), "wav", 38000));

  // After the clip and file ids come start, duration and source in-point, in samples. Fade times
  // count from the clip's start: the fade-out from 47040 to 48000 is 960 long and ends with the
  // clip.
  refhost::ClipModel verseA = refhost::Clip(11, 1, 0, 48000, 0, "verse A");
  verseA.fadeIn = refhost::FadeModel{0, 2400};
  verseA.fadeOut = refhost::FadeModel{47040, 48000};
  // The keys are in dB at source positions; 47999 is the last sample that verse A plays.
  verseA.gainComponent = refhost::ClipGain(0.8f, {{-6.0f, 0}, {0.0f, 24000}, {-3.0f, 47999}});
  refhost::TrackModel vocals = refhost::AudioTrack("Lead Vox", {verseA});
  vocals.trackComponent = refhost::Fader(0.7f);
  vocals.panner = refhost::Panner(0.0f, {{0.25f, 0}, {0.75f, 48000}});

  refhost::ClipModel verseB = refhost::Clip(21, 1, 0, 48000, 48000, "verse B");
  verseB.fadeIn = refhost::FadeModel{0, 960};
  refhost::ClipModel chorus = refhost::Clip(22, 2, 60000, 30000, 0, "chorus");
  chorus.fadeIn = refhost::FadeModel{0, 961};
  chorus.fadeOut = refhost::FadeModel{29520, 30000};
  chorus.gainComponent = refhost::ClipGain(0.5f);
  // The chorus ends at 60000 + 30000 = 90000, where this clip starts, and its source goes on at
  // 30000 where the chorus stopped. Its 8000 samples end exactly with the 38000-sample file.
  refhost::ClipModel tag = refhost::Clip(23, 2, 90000, 8000, 30000, "tag");  // right after the chorus fades out
  refhost::TrackModel backing = refhost::AudioTrack("Backing", {verseB, chorus, tag});
  backing.trackComponent = refhost::Fader(0.5f);
  backing.panner = refhost::Panner(-40.0f);
  session.tracks = {vocals, backing};
  return session;
}

TEST_P(RoundTripTest, ANewUsersSessionComesBackWithItsNamesLevelsPanAndPositions) {
  TempDir dir;
  const refhost::ExportSessionModel session = NewUserSession(dir.File("media"));
  RoundTrip trip;
  const std::vector<std::string> differences = Run(session, dir, &trip);
  ASSERT_TRUE(differences.empty()) << DescribeDifferences(differences);

  const refhost::ImportSessionObject& imported = trip.session();
  ASSERT_EQ(imported.tracks.size(), 2u);
  const refhost::ImportTrackObject& backing = *imported.tracks[1];
  ASSERT_EQ(backing.clips.size(), 3u);
  EXPECT_EQ(imported.tracks[0]->clips[0]->name, "verse A");
  EXPECT_EQ(backing.clips[0]->name, "verse B");
  EXPECT_EQ(backing.clips[0]->start, 0);
  ASSERT_NE(backing.clips[0]->fadeIn, nullptr);
  EXPECT_EQ(backing.clips[0]->fadeIn->record.endTime, 960);
}

// The reader of the converted audio agrees with an outside tool on the files the import wrote.
TEST_P(RoundTripTest, ConvertedAudioReadsAsSoxReadsIt) {
  if (!embedded() || std::system("sox --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs sox and embedded media";
  TempDir dir;
  RoundTrip trip;
  // The differences are ignored, since the test above already judges the same session; only the
  // files the import wrote matter here.
  Run(NewUserSession(dir.File("media")), dir, &trip);
  ASSERT_FALSE(trip.session().mediaAssets.empty());
  const std::string aif = *trip.session().mediaAssets[0]->filePath;
  const std::string raw = dir.File("samples.raw");
  ASSERT_EQ(std::system(("sox \"" + aif + "\" -t raw -e signed -b 16 -L \"" + raw + "\"").c_str()), 0);
  const std::string bytes = ReadWholeFile(raw);
  const std::optional<AiffSamples> ours = ReadAiffSamples(aif);
  ASSERT_TRUE(ours);
  ASSERT_EQ(ours->samples.size() * 2, bytes.size());
  for (std::size_t i = 0; i < ours->samples.size(); ++i) {
    // Without the unsigned casts, a low byte of 0x80 or more could be sign-extended and spoil the
    // high byte. Bytes 0x34 0xFF give 0xFF34, or 65332, which is -204 as a signed 16-bit value.
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                  static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    ASSERT_EQ(ours->samples[i], sample) << "sample " << i;
  }
}

// Fades that leave a middle as short as a fade, or none, keep the clip whole: its length, both
// fades and its gain come back.
TEST_P(RoundTripTest, ClipsWhoseFadesLeaveLittleOrNoMiddleComeBackWhole) {
  struct Case {
    std::int64_t fadeIn, fadeOut;
  };
  // The clip is 2000 long. A fade-out of 999 leaves a middle of 1001, 1000 leaves one as long as
  // the fade, and 1001 leaves 999, shorter than the fade. The last five cases add up to 2000 and
  // leave none. No case exceeds 2000, so the fades may meet but do not overlap.
  const Case cases[] = {{0, 999}, {0, 1000}, {0, 1001}, {1000, 1000}, {999, 1001}, {0, 2000}, {2000, 0}, {1200, 800}};
  for (const Case& c : cases) {
    for (const bool withKeys : {false, true}) {
      SCOPED_TRACE("fade-in " + std::to_string(c.fadeIn) + ", fade-out " + std::to_string(c.fadeOut) +
                   (withKeys ? ", gain envelope" : ", static gain"));
      TempDir dir;
      refhost::ExportSessionModel session;
      session.name = "Fades";
      session.sourceFiles.push_back(
          refhost::MadeSource(1, refhost::ResolveAgainst(dir.File("media"), "take.wav"), "wav", 10000));
      // The clip plays 3000 to 5000 of a 10000-sample file, so there is audio on both sides of it.
      // The envelope keys below are source positions inside that range.
      refhost::ClipModel faded = refhost::Clip(11, 1, 4000, 2000, 3000, "faded");
      if (c.fadeIn) faded.fadeIn = refhost::FadeModel{0, c.fadeIn};
      if (c.fadeOut) faded.fadeOut = refhost::FadeModel{2000 - c.fadeOut, 2000};
      // A gain envelope over the fades, or a static gain alone.
      faded.gainComponent =
          withKeys ? refhost::ClipGain(0.5f, {{-6.0f, 3100}, {-3.0f, 4000}, {-1.0f, 4999}}) : refhost::ClipGain(0.5f);
      refhost::ClipModel after = refhost::Clip(12, 1, 9000, 500, 0, "after");
      session.tracks = {refhost::AudioTrack("Faded", {faded}), refhost::AudioTrack("Plain", {after})};
      RoundTrip trip;
      const std::vector<std::string> differences = Run(session, dir, &trip);
      EXPECT_TRUE(differences.empty()) << DescribeDifferences(differences);
      ASSERT_EQ(trip.session().tracks.size(), 2u);
      ASSERT_EQ(trip.session().tracks[0]->clips.size(), 1u);
      const refhost::ImportClipObject& clip = *trip.session().tracks[0]->clips[0];
      EXPECT_EQ(clip.start, 4000);
      EXPECT_EQ(clip.inPoint, 3000);
      EXPECT_EQ(clip.duration, 2000);
      // A missing fade counts as length 0, which is what the cases with a 0 expect, as they give
      // the clip no fade there.
      auto length = [](const refhost::ImportFadeObject* f) {
        return f ? f->record.endTime.value_or(0) - f->record.startTime.value_or(0) : 0;
      };
      EXPECT_EQ(length(clip.fadeIn), c.fadeIn);
      EXPECT_EQ(length(clip.fadeOut), c.fadeOut);
      // The length alone would also accept a fade-out that stops before the end of the clip.
      if (clip.fadeOut) {
        EXPECT_EQ(clip.fadeOut->record.endTime, 2000);
      }
    }
  }
}

// OMF_ROUNDTRIP_SESSIONS asks for more sessions than the few of a normal run.
TEST_P(RoundTripTest, SeededSessionsComeBackAsExported) {
  const char* asked = std::getenv("OMF_ROUNDTRIP_SESSIONS");
#ifdef _WIN32
  constexpr std::uint32_t kNormalRun = 8;  // each session costs far more under Wine
#else
  constexpr std::uint32_t kNormalRun = 25;
#endif
  // Seeds run from 1 to count, so a larger count repeats the normal run's seeds and then adds new
  // ones.
  const std::uint32_t count = asked ? static_cast<std::uint32_t>(std::strtoul(asked, nullptr, 10)) : kNormalRun;
  for (std::uint32_t seed = 1; seed <= count; ++seed) {
    // Each seed needs its own folder, because the OMF file and the asset folder are named after
    // the media mode alone.
    TempDir dir;
    const refhost::ExportSessionModel session = GenerateSession(seed, dir.File("media"));
    const std::vector<std::string> differences = Run(session, dir);
    EXPECT_TRUE(differences.empty()) << "seed " << seed << ":\n" << DescribeDifferences(differences);
  }
}

// Clips that refer to the master mob of their media keep the names of its channels, as files
// from other editors have always imported: only a clip's own master mob names it.
TEST_F(RoundTripTest, AnotherEditorsClipsKeepTheNamesOfTheirMediaChannels) {
  const std::string sample = refhost::ResolveAgainst(OMF_SAMPLES_DIR, "Complx2x.omf");
  if (!refhost::PathExists(sample)) GTEST_SKIP() << sample << " is absent";
  TempDir dir;
  refhost::ImportDocument doc;
  doc.path = sample;
  doc.session.assetFolder = dir.File("assets");
  // Imported directly instead of through Run: a TEST_F test has no parameter, and the GetParam()
  // behind embedded() would abort it.
  refhost::RunOutcome outcome = refhost::RunImportDocument(doc, s_plugin->Entry());
  ASSERT_TRUE(outcome.Succeeded());
  std::vector<std::string> names;
  for (const refhost::ImportTrackObject* track : outcome.host->importSession()->tracks)
    for (const refhost::ImportClipObject* clip : track->clips) names.push_back(clip->name.value_or(""));
  EXPECT_EQ(names, (std::vector<std::string>{"Synchronized AV", "Synchronized AV_1"}));
}

INSTANTIATE_TEST_SUITE_P(MediaModes, RoundTripTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Embedded" : "Referenced"; });

}  // namespace
