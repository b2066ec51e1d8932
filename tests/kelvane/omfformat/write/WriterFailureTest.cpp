/*
 * Runs whole exports that must fail, or that have nothing to place, and checks what is left on
 * disk. The failing cases share one loop: an optional change to the session, an optional setup
 * before the run and its undoing afterwards. An earlier output file is put in place first, so the
 * checks can tell that a broken export neither replaces it nor leaves other files beside it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FakeMedia.h"
#include "WriterFixture.h"
#include "os/os_services.h"
#include "plugin/QuillaneInterface.h"

namespace {

using Lines = std::vector<std::string>;

// Held at namespace scope because one lambda creates it and another destroys it, with the export
// running in between.
std::unique_ptr<FakeMedia> g_media;

// Two clips back to back, 0 to 2000 and 2000 to 4000, that together use the whole source.
refhost::ExportSessionModel TwoClips(const WriterRun& run) {
  return Session({run.Source(1, "a.wav", 4000)}, {AudioTrack("A", 1, {Clip(1, 1, 0, 2000), Clip(2, 1, 2000, 2000)})});
}

TEST(WriterFailure, EarlyExitsLeaveNoFileAndKeepTheEarlierOne) {
  struct Case {
    const char* name;
    std::function<void(refhost::ExportSessionModel&)> change;
    std::function<void()> before, after;
    const char* logged;
  } cases[] = {
      // The media layer refuses the first stream.
      {"failed toolkit call", [](refhost::ExportSessionModel& s) { s.embedMedia = true; },
       [] { g_media = std::make_unique<FakeMedia>(); g_media->failCreate = true; }, [] { g_media.reset(); },
       "OMF_FAILURE 84 (clip 1)"},
      // The host answers stop from its report of the reel pass, or of the composition on (the
      // media objects are in the file by then).
      {"cancel in the reel pass", [](refhost::ExportSessionModel& s) { s.progress.stopFromCall = 3; }, {}, {},
       "Exiting OMF Export."},
      {"cancel in the composition", [](refhost::ExportSessionModel& s) { s.progress.stopFromCall = 5; }, {}, {},
       "Exiting OMF Export."},
      {"no disk space", [](refhost::ExportSessionModel&) {},
       [] { os::SetFreeBytesQuery([](const std::string&, std::uint64_t* free) { return *free = 1000, true; }); },
       [] { os::SetFreeBytesQuery({}); }, "Insufficient Disk Space!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterRun run;
    ASSERT_TRUE(WriteWholeFile(run.Output(), "earlier export"));
    refhost::ExportSessionModel model = TwoClips(run);
    c.change(model);
    // Either hook may be empty. The second runs before the checks, so a replaced media layer or
    // disk space query does not reach the next case.
    if (c.before) c.before();
    refhost::RunOutcome outcome = run.Run(model);
    if (c.after) c.after();
    EXPECT_NE(outcome.conversionResult, 0);
    EXPECT_NE(run.LogText().find(c.logged), std::string::npos) << run.LogText();
    EXPECT_TRUE(ReadWholeFile(run.Output()) == "earlier export");
    // The names come sorted, and the source is there because the run synthesised it. A temporary
    // file left by the writer would show up as an extra name.
    EXPECT_EQ(run.FolderNames(), (Lines{"a.wav", "out.omf"}));
    EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
    EXPECT_TRUE(outcome.host->AllAuditsClean());
  }
}

TEST(WriterFailure, FileThatCannotBeCreated) {
  WriterRun run;
  // The folder "missing" is never made, so the path has no parent to be created in.
  refhost::ExportDocument document{run.File("missing") + "/out.omf", TwoClips(run)};
  // The runner's default entry point is the plug-in's; the OMF file goes where no folder is.
  refhost::RunOutcome outcome = refhost::RunExportDocument(document, &SessionInterface);
  EXPECT_NE(outcome.conversionResult, 0);
  EXPECT_NE(run.LogText().find("OMF_FAILURE 205 (clip 0)"), std::string::npos) << run.LogText();
  EXPECT_NE(run.LogText().find("could not be opened or created"), std::string::npos);
  EXPECT_FALSE(FileExists(document.path));
}

TEST(WriterFailure, SessionWithoutClipsWritesTheTimecodeTrackOnly) {
  WriterRun run;
  refhost::RunOutcome outcome =
      run.Run(Session({run.Source(1, "a.wav", 4000)}, {AudioTrack("A", 1, {}), AudioTrack("B", 1, {})}));
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  const Lines lines = run.ListingLines();
  // One slot for the timecode; the two audio tracks have no clips and get none.
  EXPECT_EQ(LinesHolding(lines, "kind=COMP").at(0), "mob M1 kind=COMP name=\"Mix\" primary=1 slots=1 tracks=1");
  EXPECT_EQ(LinesHolding(lines, "TCCP").at(0), "    TCCP len=2 start=0 drop=0 fps=25");
  EXPECT_EQ(lines.back(), "end errors=0");
}

}  // namespace
