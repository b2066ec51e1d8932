// The file calls of an embedding export, recorded in the OS layer: the sources go only after the
// written file, its move over the target and the target's folder are on the disk, and a failure
// at any of those steps leaves every source where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WriterFixture.h"
#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

using C = os::FileCall;

struct Recorder {
  std::vector<os::FileCallRecord> calls;
  // Answers a call before it is recorded; false fails it.
  std::function<bool(const os::FileCallRecord&)> answer;
  Recorder() {
    os::SetFileCallWatcher([this](const os::FileCallRecord& r) {
      calls.push_back(r);
      return !answer || answer(r);
    });
  }
  ~Recorder() { os::SetFileCallWatcher({}); }
};

bool IsTemporaryOf(const std::string& path, const std::string& target) {
  return path.rfind(target + ".~tmp", 0) == 0;
}

refhost::ExportSessionModel TwoSources(const WriterRun& run) {
  refhost::ExportSessionModel model = Session({run.Source(1, "a.wav", 30000), run.Source(2, "b.aif", 30000)},
                                              {AudioTrack("A", 1, {Clip(1, 1, 0, 30000)}), AudioTrack("B", 1, {Clip(2, 2, 0, 30000)})});
  model.embedMedia = true;
  return model;
}

TEST(CleanUpOrder, WriteFlushReplaceFlushFolderThenDelete) {
  WriterRun run;
  Recorder recorder;
  const refhost::RunOutcome outcome = run.Run(TwoSources(run));
  ASSERT_EQ(outcome.conversionResult, 0);
  const std::string target = run.Output();
  const std::vector<std::string> sources = {run.File("a.wav"), run.File("b.aif")};
  EXPECT_EQ(outcome.exportFiles->deletedSourceFiles, sources);

  // The steps as they concern the written file and the sources, in the order they came.
  std::vector<std::string> steps;
  for (const os::FileCallRecord& r : recorder.calls) {
    std::string step;
    if (r.call == C::kWrite && IsTemporaryOf(r.path, target)) step = "write";
    if (r.call == C::kFlushFile && IsTemporaryOf(r.path, target)) step = "flush file";
    if (r.call == C::kReplace && IsTemporaryOf(r.path, target) && r.to == target) step = "replace";
    if (r.call == C::kFlushFolder && r.path == target) step = "flush folder";
    if (r.call == C::kDelete && std::count(sources.begin(), sources.end(), r.path)) step = "delete";
    if (!step.empty() && (steps.empty() || steps.back() != step)) steps.push_back(step);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"write", "flush file", "replace", "flush folder", "delete"}));
}

TEST(CleanUpOrder, AFailureAtAnyStepBeforeTheDeletionKeepsEverySource) {
  struct Case {
    const char* name;
    C call;
    bool onTemporary;  // the call on the written file, else on the target
    bool landed;       // the file stands at the target all the same
  } cases[] = {
      {"first write of the file", C::kWrite, true, false},
      {"flush of the file", C::kFlushFile, true, false},
      {"replace of the target", C::kReplace, true, false},
      {"flush of the target's folder", C::kFlushFolder, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriterRun run;
    ASSERT_TRUE(WriteWholeFile(run.Output(), "earlier export"));
    const std::string target = run.Output();
    Recorder recorder;
    bool failed = false;
    recorder.answer = [&](const os::FileCallRecord& r) {
      const bool hit = r.call == c.call && (c.onTemporary ? IsTemporaryOf(r.path, target) : r.path == target);
      if (!hit || failed) return true;
      failed = true;
      return false;
    };
    const refhost::RunOutcome outcome = run.Run(TwoSources(run));
    EXPECT_TRUE(failed);
    EXPECT_NE(outcome.conversionResult, 0);
    EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
    for (const os::FileCallRecord& r : recorder.calls)
      EXPECT_FALSE(r.call == C::kDelete && (r.path == run.File("a.wav") || r.path == run.File("b.aif"))) << r.path;
    EXPECT_EQ(ReadWholeFile(target) == "earlier export", !c.landed);
    // Nothing of the failed export is left beside the target.
    std::vector<std::string> names = run.FolderNames();
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.aif", "out.omf"}));
  }
}

// Another program puts its own file at the target just after the move: the export does not take
// that file for its own, and keeps the sources.
TEST(CleanUpOrder, AnotherFileAtTheTargetAfterTheMoveKeepsEverySource) {
  WriterRun run;
  const std::string target = run.Output();
  Recorder recorder;
  recorder.answer = [&](const os::FileCallRecord& r) {
    if (r.call == C::kFlushFolder && r.path == target) {
      // Not through the OS layer, whose watcher this is.
      WriteWholeFile(target + ".theirs", "their file");
      std::filesystem::rename(std::filesystem::path(target + ".theirs"), std::filesystem::path(target));
    }
    return true;
  };
  const refhost::RunOutcome outcome = run.Run(TwoSources(run));
  EXPECT_NE(outcome.conversionResult, 0);
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  EXPECT_TRUE(ReadWholeFile(target) == "their file");
  EXPECT_NE(run.LogText().find("is not the one written"), std::string::npos);
}

}  // namespace
