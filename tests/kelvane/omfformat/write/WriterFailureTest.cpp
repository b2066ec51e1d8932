#include <gtest/gtest.h>

#include <functional>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The target's folder is tested before any source is read: a folder that is missing, is a file
// or does not take new files fails the export with one warning naming it, and no source is
// touched, not even in an embedding export.
TEST(WriterFailure, ATargetFolderThatCannotTakeTheFileStopsTheExportFirst) {
  struct Case {
    const char* name;
    const char* folder;  // in the run's folder
  } cases[] = {{"missing folder", "missing"}, {"a file in place of the folder", "a.wav"}, {"read-only folder", "locked"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterRun run;
    const std::string folder = run.File(c.folder);
    if (std::string(c.folder) == "locked") {
#ifdef _WIN32
      continue;  // a folder's read-only flag does not keep files out of it
#else
      if (::geteuid() == 0) continue;  // nothing keeps the superuser out
      ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
#endif
    }
    refhost::ExportSessionModel session = TwoClips(run);
    session.embedMedia = true;
    refhost::ExportDocument document{folder + "/out.omf", session};
    refhost::RunOutcome outcome = refhost::RunExportDocument(document, &SessionInterface);
    EXPECT_EQ(outcome.conversionResult, -4);
    const auto& messages = outcome.host->context().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].op, "AddWarningText");
    ASSERT_TRUE(messages[0].text);
    EXPECT_NE(messages[0].text->find(folder), std::string::npos) << *messages[0].text;
    EXPECT_EQ(run.LogText().find("OMF_FAILURE"), std::string::npos);
    EXPECT_EQ(run.LogText().find("File 0"), std::string::npos) << "no source was scanned";
    EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
    EXPECT_TRUE(FileExists(run.File("a.wav")));
    EXPECT_FALSE(FileExists(document.path));
    EXPECT_TRUE(outcome.host->AllAuditsClean());
  }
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
