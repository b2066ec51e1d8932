/*
 * Tests what an export checks and derives before it walks the tracks: session limits, source files
 * against their headers, the description's header fields and the two frame rate helpers. Most
 * tests start from a session that passes, change one thing, run it through ExportRun and compare
 * the result, the complete message list and the log. A result of -4 means the export was refused.
 */
#include <gtest/gtest.h>

#include "Kelvane/timing/Timecode.h"
#include "plugin/export/ExportFixture.h"
#include "os/os_services.h"
#include "plugin/ExportDriver.h"

namespace {

using refhost::MessageRecord;

// Makes one clip, id 1, from the start of the timeline. Keep its duration within the source's
// sample count, or the long-clip warning 3510 joins the expected messages.
refhost::TrackModel MonoTrack(std::int32_t fileId, std::int64_t duration = 1000) {
  refhost::TrackModel t;
  t.name = "Dlg";
  t.clips.emplace_back(Clip(1, fileId, 0, duration));
  return t;
}

TEST(ExportChecks, SessionRefusalsTable) {
  struct Case {
    const char* what;
    std::function<void(refhost::ExportSessionModel&)> change;
    std::int32_t error;
    const char* line;
  } cases[] = {
      {"no sources", [](auto& s) { s.sourceFiles.clear(); }, 3002, "There are no source files!"},
      {"bit depth", [](auto& s) { s.bitDepth = 20; }, 3003, "Unsupported bit depth."},
      {"sample rate", [](auto& s) { s.sampleRate = 22050; }, 3004, "Unsupported sample rate."},
      {"one track", [](auto& s) { s.tracks.resize(1); }, 3005, "There are no audio tracks."},
  };
  for (const Case& c : cases) {
    ExportRun run;
    // SessionWith adds a picture track beside the single audio track. The last case's resize(1)
    // removes it again, which leaves one audio track that is still refused with 3005.
    refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {MonoTrack(7)});
    c.change(spec);
    refhost::RunOutcome outcome = run.Run(spec);
    EXPECT_EQ(outcome.conversionResult, -4) << c.what;
    // Comparing the whole list also proves that the first refusal ends the checks, since a second
    // message would fail the case.
    EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddError", c.error, std::nullopt}})) << c.what;
    EXPECT_TRUE(run.Logged(c.line)) << c.what;
    EXPECT_FALSE(run.description().written) << c.what;
    EXPECT_TRUE(outcome.host->AllAuditsClean()) << c.what;
  }
}

// The refusal with 3005 is for a count of exactly one: an empty track list is written out as a
// description without tracks.
TEST(ExportChecks, ZeroTracksPass) {
  ExportRun run;
  refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {});
  refhost::RunOutcome outcome = run.Run(spec);
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_TRUE(run.description().written);
  EXPECT_TRUE(run.description().tracks.empty());
}

TEST(ExportChecks, SourceFileTable) {
  struct Case {
    const char* what;
    std::function<void(refhost::SourceFileModel&)> change;
    // The kind of message does not decide the outcome. With 999 samples needed and 1000 in the
    // file the only message is a warning, yet the result is -4; with 1001 needed the export passes
    // without a message.
    std::vector<MessageRecord> messages;
    const char* line;  // null: the export goes on
  } cases[] = {
      {"24-bit source in a 16-bit session", [](auto& s) { s.make->bits = 24; },
       {{"AddError", 3007, std::nullopt}}, "sequenceBitsPerSample=16  fileBitsPerSample=24"},
      {"more samples than needed", [](auto& s) { s.sampleCount = 999; },
       {{"AddWarning", 3507, std::nullopt}}, "thisFileNeededSamples=999  thisfileTotalSamples=1000"},
      {"fewer samples than needed", [](auto& s) { s.sampleCount = 1001; }, {}, nullptr},
      {"LIST chunk before the format", [](auto& s) { s.make->chunksBeforeFmt = {"LIST"}, s.make->bits = 24; },
       {{"AddError", 3007, std::nullopt}}, "File bit depth does not match sequences file=%"},
      {"two chunks before the format: untested", [](auto& s) { s.make->chunksBeforeFmt = {"LIST", "bext"}, s.make->bits = 24; },
       {}, nullptr},
      // The sample count goes untested; only the long clip is reported.
      {"block alignment 0: sample count untested", [](auto& s) { s.make->blockAlign = 0, s.sampleCount = 10; },
       {{"AddWarning", 3507, std::nullopt}, {"AddWarning", 3510, std::nullopt}}, nullptr},
      {"upper-case V is not a WAVE path and no AIFF file", [](auto& s) { s.path = *s.path + "V"; },
       {{"AddError", 3006, std::nullopt}}, "Can not open Required file=%"},
  };
  for (const Case& c : cases) {
    ExportRun run;
    refhost::SourceFileModel source = run.WaveSource(7, "a.wav", 1000);
    c.change(source);
    // The clip takes 900 of the file's 1000 samples, so no case meets the long-clip warning except
    // the one that lowers sampleCount to 10.
    refhost::ExportSessionModel spec = SessionWith({source}, {MonoTrack(7, 900)});
    refhost::RunOutcome outcome = run.Run(spec);
    EXPECT_EQ(ExportRun::Messages(outcome), c.messages) << c.what;
    EXPECT_EQ(outcome.conversionResult, c.line ? -4 : 0) << c.what;
    if (c.line) {
      std::string line = c.line;
      // A trailing % stands for the source path, which is known only at run time because it lies
      // in the run's own folder. It is read after the change, so the case that appends V expects
      // the altered path.
      if (line.back() == '%') {
        line.pop_back();
        line += *source.path;
      }
      EXPECT_TRUE(run.Logged(line)) << c.what << ": " << line;
    }
    EXPECT_TRUE(outcome.host->AllAuditsClean()) << c.what;
  }
}

TEST(ExportChecks, AiffSourcesAreReadByTheAiffReader) {
  ExportRun run;
  // The name does not end in .wav, so WaveSource asks for an AIFF file: 500 frames of two 24-bit
  // channels.
  refhost::SourceFileModel aiff = run.WaveSource(3, "b.aif", 500, 24, 2);
  aiff.sampleCount = 1000;  // frames x channels
  refhost::ExportSessionModel spec = SessionWith({aiff}, {MonoTrack(3, 400)});
  spec.bitDepth = 24;
  EXPECT_EQ(run.Run(spec).conversionResult, 0);
  // Run takes the session by value, so the same spec can be altered and run again. One sample
  // fewer than 500 x 2 = 1000 is refused, as for a WAVE file.
  spec.sourceFiles[0]->sampleCount = 999;
  refhost::RunOutcome refused = run.Run(spec);
  EXPECT_EQ(ExportRun::Messages(refused), (std::vector<MessageRecord>{{"AddWarning", 3507, std::nullopt}}));
  // The right count is restored first, so that the bit depth is the only mismatch left.
  spec.sourceFiles[0]->sampleCount = 1000;
  spec.bitDepth = 16;
  refhost::RunOutcome bits = run.Run(spec);
  EXPECT_EQ(ExportRun::Messages(bits), (std::vector<MessageRecord>{{"AddError", 3007, std::nullopt}}));
}

TEST(ExportChecks, HeaderFromTheSession) {
  ExportRun run;
  refhost::ExportSessionModel spec =
      SessionWith({run.WaveSource(1, "a.wav", 1000)}, {MonoTrack(1)});
  spec.name = "Mix";
  // 30 with the NTSC flag gives the edit rate 2997, which the header stores as 30000/1001.
  spec.timeFormat.frameRate = 30;
  spec.timeFormat.ntsc = true;
  spec.timeFormat.dropFrame = true;
  spec.startOffset = -1;
  spec.embedMedia = true;
  // Reporting the source as embedded avoids the text warning about kept source files, so 3508
  // stays the only message.
  run.embedded = {run.File("a.wav")};
  refhost::RunOutcome outcome = run.Run(spec);
  ASSERT_EQ(outcome.conversionResult, 0);
  const CapturedDescription& d = run.description();
  EXPECT_EQ(d.sessionName, "Mix");
  EXPECT_EQ(d.outputPath, run.File("out.omf"));
  EXPECT_EQ(d.editRateNum, 30000);
  EXPECT_EQ(d.editRateDen, 1001);
  EXPECT_EQ(d.dropFrame, 1u);
  EXPECT_EQ(d.embedMedia, 1u);
  EXPECT_EQ(d.startOffset, -1);
  EXPECT_EQ(d.sampleRate, 48000u);
  EXPECT_EQ(d.trackCount, 2u);  // the session's track count is the media weight
  // The folder must end in a separator.
  EXPECT_EQ(d.mediaFolder, run.Folder() + os::kPathSeparator);
  // A negative offset warns and the export goes on.
  EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarning", 3508, std::nullopt}}));
  EXPECT_TRUE(run.Logged("EXPORT BEGIN to \"" + run.File("out.omf") + "\"\n"));
  EXPECT_TRUE(outcome.host->AllAuditsClean());
}

TEST(ExportChecks, EditRatesAndNominalFps) {
  // 50 and 75 both come out as 25 frames per second, the latter despite its NTSC flag, and 60 with
  // the flag as 29.97. The unlisted rate 29 falls back to 2400.
  const struct {
    int frameRate;
    bool ntsc;
    int editRate;
  } rates[] = {{24, false, 2400}, {24, true, 2398}, {50, false, 2500}, {75, true, 2500}, {60, true, 2997},
               {30, false, 3000}, {29, false, 2400}};
  for (const auto& r : rates) EXPECT_EQ(EditRateForFrameRate(r.frameRate, r.ntsc), r.editRate) << r.frameRate;
  // The quotient is rounded to a nominal rate and the high ones are halved: 2997/100 gives 30,
  // 5000/100 gives 25 and 6000/100 gives 30. An unknown rate such as 1000/100, or a zero
  // denominator, gives 0.
  const struct {
    int num, den, fps;
  } fps[] = {{30000, 1001, 30}, {2400, 100, 24}, {2997, 100, 30}, {5000, 100, 25}, {1000, 100, 0},
             {6000, 100, 30}, {2398, 100, 24}, {25, 0, 0}};
  for (const auto& f : fps) EXPECT_EQ(GetNominalFps(f.num, f.den), f.fps) << f.num << "/" << f.den;
}

}  // namespace
