// The import driver through the plug-in's entry point and the reference host: the file is opened,
// read, described to the host and its session settings set, with every reference balanced.
#include <gtest/gtest.h>

#include <string>

#include "os/os_services.h"
#include "plugin/ImportDriver.h"
#include "refhost/Runner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

// Runs whole imports through the plug-in's entry point inside the reference host and checks what
// the host is left with: the result code, the messages, the session settings and the log. Refused
// and accepted files alike go through ImportThroughHost, and each of these tests creates its
// LogCapture before the import so that the log of the run can be searched afterwards. The last two
// tests need no host: they call the time format and start offset calculations directly with tables
// of cases.
extern "C" int SessionInterface(std::uint32_t selector, vesp::Object* hostObject);

namespace {

using refhost::ImportDocument;

std::string Sample(const std::string& name) { return std::string(OMF_SAMPLES_DIR) + os::kPathSeparator + name; }
// One file stands for the whole sample set. The tests that ask this open other samples, so a
// folder holding only this one gives failures, not skips.
bool SamplesPresent() { return FileExists(Sample("Simple2x.omf")); }

refhost::RunOutcome ImportThroughHost(const std::string& path, std::optional<std::string> assetFolder = std::nullopt) {
  ImportDocument doc;
  doc.path = path;
  // nullopt leaves the host without any asset folder, which is a different case from a path that
  // is of no use, such as "/nowhere" below.
  doc.session.assetFolder = std::move(assetFolder);
  return refhost::RunImportDocument(doc, SessionInterface);
}

TEST(ImportDriver, AFileThatIsNotOmfGivesError3000AndChangesNoSetting) {
  LogCapture log;
  TempDir dir;
  const std::string path = dir.File("text.omf");
  // The file exists and has content, so the refusal must come from what is in it, not from a
  // failed open or an empty file.
  ASSERT_TRUE(WriteWholeFile(path, std::string(2048, 'q')));
  refhost::RunOutcome outcome = ImportThroughHost(path);
  EXPECT_EQ(outcome.conversionResult, -4);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  ASSERT_EQ(outcome.host->context().messages().size(), 1u);
  EXPECT_EQ(outcome.host->context().messages()[0].op, "AddError");
  EXPECT_EQ(outcome.host->context().messages()[0].number, 3000);
  const refhost::ImportSessionObject& s = *outcome.host->importSession();
  // An unset description is false here, whereas one set to an empty string would be true.
  EXPECT_FALSE(s.description);
  EXPECT_FALSE(s.sampleRate);
  EXPECT_FALSE(s.timeFormatState);
  EXPECT_NE(log.LogText().find("Not an OMFI file"), std::string::npos);
  // The container's own complaint follows.
  EXPECT_NE(log.LogText().find("Bento Error Number ="), std::string::npos);
}

TEST(ImportDriver, AudioMediaWithoutAnAssetFolderFromTheHostIsRefused) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  LogCapture log;
  refhost::RunOutcome outcome = ImportThroughHost(Sample("Complx2x.omf"));
  EXPECT_EQ(outcome.conversionResult, -4);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  // Named as what it is, not as a file that is no OMF file.
  ASSERT_EQ(outcome.host->context().messages().size(), 2u);
  EXPECT_EQ(outcome.host->context().messages()[0].op, "AddWarning");
  EXPECT_EQ(outcome.host->context().messages()[0].number, 3503);
  EXPECT_EQ(outcome.host->context().messages()[1].text, "The host gave no asset folder for the converted audio.");
  EXPECT_NE(log.LogText().find("The host gave no asset folder"), std::string::npos);
  EXPECT_FALSE(outcome.host->importSession()->description);
}

TEST(ImportDriver, AWholeImportDescribesTheFileAndSetsTheSession) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  LogCapture log;
  TempDir dir;
  refhost::RunOutcome outcome = ImportThroughHost(Sample("Complx2x.omf"), dir.File("assets"));
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  const refhost::ImportSessionObject& s = *outcome.host->importSession();
  EXPECT_EQ(s.description, "OMFI 2: OMF Developers Desk, Make Complex UnitTest, (2.0.0)");
  // The session rate comes from the vote of the file's media.
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.channelMode, 2);
  // The state is dereferenced below, so a missing one must end the test here.
  ASSERT_TRUE(s.timeFormatState);
  EXPECT_EQ(s.timeFormatState->timeFormat, 2);
  EXPECT_EQ(s.timeFormatState->frameRate, 30);
  EXPECT_FALSE(s.timeFormatState->ntsc);
  EXPECT_TRUE(s.timeFormatState->dropFrame);
  EXPECT_EQ(s.startOffset, 0);
  // Both sound tracks become host tracks.
  ASSERT_EQ(s.tracks.size(), 2u);
  EXPECT_EQ(s.tracks[0]->name, "ATrack2");
  EXPECT_TRUE(outcome.hostChecks.empty());
  const std::string text = log.LogText();
  EXPECT_NE(text.find("Asset Folder path is \"" + dir.File("assets") + os::kPathSeparator + "\""), std::string::npos);
}

TEST(ImportDriver, AFileWithoutAudioMediaTakesTheFolderOfTheOmfFile) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  LogCapture log;
  refhost::RunOutcome outcome = ImportThroughHost(Sample("SimpFX2x.omf"), "/nowhere");
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  // The import succeeds although "/nowhere" was given: with no audio to convert, the logged folder
  // is the one that holds the sample.
  EXPECT_NE(log.LogText().find("Asset Folder path is \"" + std::string(OMF_SAMPLES_DIR) + os::kPathSeparator + "\""),
            std::string::npos);
  const refhost::ImportSessionObject& s = *outcome.host->importSession();
  EXPECT_EQ(s.description, "OMFI 2: OMF Developers Desk, Make Simple Effects UnitTest, (2.0.0)");
  ASSERT_EQ(s.tracks.size(), 1u);
}

TEST(ImportDriver, TimeFormatTable) {
  struct Case {
    std::uint32_t fps, den;
    bool drop;
    std::int32_t format, rate;
    bool ntsc;
  };
  // The denominator matters only for some rates. 29 is NTSC at rate 30 with 1 or 100, and drop
  // picks format 4 over 3. 23, 24 and 60 become format 14, NTSC at 24, with 1000 or 1001; with 1
  // they are plain 24, in format 2 for 24 and format 0 for 23 and 60.
  const Case cases[] = {{29, 1, true, 4, 30, true},    {29, 100, false, 3, 30, true}, {23, 1001, false, 14, 24, true},
                        {23, 1, false, 0, 24, false},  {60, 1000, false, 14, 24, true}, {60, 1, false, 0, 24, false},
                        {24, 1000, false, 14, 24, true}, {24, 1, false, 2, 24, false}, {25, 1, false, 2, 25, false},
                        {30, 1001, false, 2, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + "/" + std::to_string(c.den));
    TimeFormat f = ChooseTimeFormat(c.fps, c.den, c.drop);
    EXPECT_EQ(f.timeFormat, c.format);
    EXPECT_EQ(f.frameRate, c.rate);
    EXPECT_EQ(f.ntsc, c.ntsc);
  }
}

TEST(ImportDriver, StartOffsetInSamples) {
  struct Case {
    TimecodeValue tc;
    std::uint32_t n, d, rate;
    std::int64_t offset;
  };
  // The offset is startFrame * d / n * rate. 90000 frames at 25/1 last 3600 s, which is 172800000
  // samples at 48000. 107892 frames at 30000/1001 come to 172799827.2, and the expected value is
  // the next whole sample up, not the nearest. 108000 frames give exactly 172972800, where a true
  // 30 fps would give 172800000.
  const Case cases[] = {{{90000, 0, 25}, 25, 1, 48000, 172800000},
                        {{107892, 1, 29}, 30000, 1001, 48000, 172799828},
                        {{108000, 0, 30}, 30000, 1001, 48000, 172972800},  // 30 fps with 30000/1001 uses 30000/1001
                        {{1234, 0, 48000}, 48000, 1, 48000, 1234},          // equal rates keep the frames
                        {{100, 0, 0}, 30, 1, 48000, 0}};                     // no frame rate
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tc.startFrame);
    EXPECT_EQ(StartOffsetSamples(c.tc, c.n, c.d, c.rate), c.offset);
  }
}

}  // namespace
