// The progress and warning object against the reference host's export and import sessions.
#include <gtest/gtest.h>

#include <cstring>

#include "Kelvane/OmfDllProgressDlg.h"
#include "refhost/ExportObjects.h"
#include "refhost/ImportObjects.h"
#include "support/LogCapture.h"

namespace {

using refhost::HostContext;
using refhost::MessageRecord;

// One host session of either direction, with its message list present or not.
struct Session {
  // Exactly one of the two session pointers is set. The base pointer refers to the same object, so
  // the reference count can be read without asking which side it is.
  explicit Session(bool exportSide, bool messageList = true, refhost::ProgressScript script = {}) {
    if (exportSide) {
      refhost::ExportSessionModel model;
      model.messageList = messageList;
      model.progress = script;
      exportSession = context.Make<refhost::ExportSessionObject>("exportSession", model);
      object = exportSession;
    } else {
      refhost::ImportSessionModel model;
      model.messageList = messageList;
      model.progress = script;
      importSession = context.Make<refhost::ImportSessionObject>("importSession", model);
      object = importSession;
    }
  }
  std::unique_ptr<CProgressDlg> MakeDialog() {
    // The pointer's type selects the dialog's constructor, and a null export pointer means the
    // import side.
    return exportSession ? std::make_unique<CProgressDlg>(exportSession) : std::make_unique<CProgressDlg>(importSession);
  }
  // A count of 1 means that the dialog has given its reference back. A living dialog holds a
  // second one, so this is asked only after the dialog is destroyed.
  bool Clean() { return context.TakeAudit(0, nullptr).Clean() && object->count() == 1; }

  HostContext context;
  refhost::ExportSessionObject* exportSession = nullptr;
  refhost::ImportSessionObject* importSession = nullptr;
  refhost::Tracked* object = nullptr;
};

// The parameter is true for the export session and false for the import session. Each test gets
// its own log capture.
class ProgressDlgTest : public ::testing::TestWithParam<bool> {
 protected:
  bool ExportSide() const { return GetParam(); }
  LogCapture log;
};

TEST_P(ProgressDlgTest, StepPercentIsNotCappedWhileProgressStopsAt99) {
  struct Case {
    std::uint32_t totalItems;
    int steps;
    std::uint32_t lastPercent;
    std::uint32_t progressPercent;
  };
  // The percentage is steps * 100 / items, rounded down: 1 of 3 gives 33, and 5 of 4 gives 125,
  // which the host receives as it is. Zero items must give 0 and not divide. 4000000000 lies above
  // the signed 32-bit range, so the count has to stay unsigned.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{4, 5, 125, 99}, Case{100, 99, 99, 99}, Case{4, 4, 100, 99},
                        Case{3, 1, 33, 33}, Case{4000000000u, 1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.totalItems << " items, " << c.steps << " steps");
    Session s(ExportSide());
    {
      // The block ends the dialog's life before the reference count is checked.
      auto dlg = s.MakeDialog();
      EXPECT_EQ(s.object->count(), 2);  // the object holds its session
      dlg->SetTotalItems(c.totalItems);
      for (int i = 0; i < c.steps; ++i) dlg->ProgressStep();
      const auto& reports = s.context.progress();
      // Each step sends exactly one report, even when there are no items to count.
      ASSERT_EQ(reports.size(), static_cast<std::size_t>(c.steps));
      EXPECT_EQ(reports.back().percent, c.lastPercent);
      EXPECT_EQ(reports.back().total, 100u);
      EXPECT_EQ(dlg->m_nProgressPercent, c.progressPercent);
      // This call takes over the uncapped step percentage, so with 5 steps of 4 items the field
      // goes from 99 to 125.
      dlg->Progress(1);
      EXPECT_EQ(dlg->m_nProgressPercent, c.lastPercent);
    }
    EXPECT_TRUE(s.Clean());
  }
}

TEST_P(ProgressDlgTest, CaptionCodesSendTheirMessageNumberOtherCaptionsTheirText) {
  Session s(ExportSide());
  auto dlg = s.MakeDialog();
  // The message numbers do not follow the order of the codes, so the pairs are spelled out.
  const std::vector<std::pair<int, std::int32_t>> numbers = {{1, 3403}, {2, 3401}, {3, 3404}, {4, 3407},
                                                             {5, 3408}, {6, 3409}, {7, 3402}, {8, 3405},
                                                             {9, 3400}, {10, 3406}};
  for (const auto& [code, number] : numbers) {
    // With a known code the text argument is dropped: the host gets the number and no text at all.
    dlg->SetCaptionText("ignored", code);
    dlg->ProgressStep();
    EXPECT_EQ(s.context.progress().back().messageNumber, number) << code;
    EXPECT_FALSE(s.context.progress().back().text) << code;
  }
  // The loop ended with code 10, and the caption is the built-in text for that code, not the
  // "ignored" that was passed.
  EXPECT_STREQ(dlg->Caption(), "Making Gain Control Points");
  // Code 0 sends the caller's text with message number 0, and its UTF-8 bytes must arrive
  // unchanged.
  dlg->SetCaptionText("Mix \xC3\xA9t\xC3\xA9", 0);
  dlg->ProgressStep();
  EXPECT_EQ(s.context.progress().back().messageNumber, 0);
  EXPECT_EQ(s.context.progress().back().text, "Mix \xC3\xA9t\xC3\xA9");
  dlg->SetCaptionText("Converting Audio Media", 11);  // a status code is no caption code
  dlg->ProgressStep();
  EXPECT_EQ(s.context.progress().back().text, "Converting Audio Media");
  std::vector<std::string> lines = log.LogLines();
  // Captions set by code are logged with their built-in text, followed by a space and a newline.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Checking Media Files \n"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Making Media Objects  Encapsulating Audio \n"), lines.end());
}

TEST_P(ProgressDlgTest, WarningNumbersAndTextsReachTheMessageList) {
  struct Case {
    const char* text;
    int code, error;
    std::vector<MessageRecord> exportSide, importSide;
  };
  // A known error number wins over the code: 3508 with error 5 sends 3014, and 3508 with error 0
  // sends 3508 itself. Only when both are 0 does the text go out. Errors 112 and 113 warn on the
  // import side alone, while 111 warns on both.
  const std::vector<Case> cases = {
      {"t", 0, 112, {}, {{"AddWarning", 3121, std::nullopt}}},
      {"t", 0, 113, {}, {{"AddWarning", 3122, std::nullopt}}},
      {"t", 0, 111, {{"AddWarning", 3120, std::nullopt}}, {{"AddWarning", 3120, std::nullopt}}},
      {"t", 3508, 5, {{"AddWarning", 3014, std::nullopt}}, {{"AddWarning", 3014, std::nullopt}}},
      {"t", 3508, 0, {{"AddWarning", 3508, std::nullopt}}, {{"AddWarning", 3508, std::nullopt}}},
      {"Fehler \xC3\xBC", 0, 0, {{"AddWarningText", 0, "Fehler \xC3\xBC"}}, {{"AddWarningText", 0, "Fehler \xC3\xBC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.error);
    Session s(ExportSide());
    {
      auto dlg = s.MakeDialog();
      dlg->AddToWarning(c.text, c.code, c.error);
      EXPECT_EQ(s.context.messages(), ExportSide() ? c.exportSide : c.importSide);
    }
    EXPECT_TRUE(s.Clean());
    // Without a message list the same calls must send nothing and still leave the references
    // balanced.
    Session bare(ExportSide(), false);
    // The dialog is a temporary that dies at the end of this statement, so the clean check below
    // already sees its reference released.
    bare.MakeDialog()->AddToWarning(c.text, c.code, c.error);
    EXPECT_TRUE(bare.context.messages().empty());
    EXPECT_TRUE(bare.Clean());
  }
}

TEST_P(ProgressDlgTest, LogMessagesWarnForTheirCodesAndKeepPercentSigns) {
  struct Case {
    int code;
    const char* logged;
    std::int32_t warning;  // 0: none
  };
  // Codes 0, 22 and -1 log the caller's text, which must not be used as a format string, or its
  // percent signs would be read as conversions. The other codes log a text of their own, and some
  // of them also send a warning.
  const std::vector<Case> cases = {
      {0, "100% of %s and %d files", 0},
      {1, "Insufficient Source Media for this clip!", 3507},
      {2, "Event Media length is not equal to Actual Media length!", 3507},
      {3, "Insufficient Disk Space!", 3503},
      {4, "Aborting!", 0},
      {5, "Fatal Error!", 3500},
      {6, "Failure opening file: ", 0},
      {20, "Initializing OMF Export", 0},
      {21, "There was a failure indicated in the export!", 3500},
      {22, "100% of %s and %d files", 0},
      {-1, "100% of %s and %d files", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Session s(ExportSide());
    s.MakeDialog()->AddToLog("100% of %s and %d files", c.code);
    EXPECT_EQ(log.LogLines().back(), c.logged);
    std::vector<MessageRecord> expected;
    // With 0 the expected list stays empty, so the comparison also proves that no message was
    // sent.
    if (c.warning) expected.push_back({"AddWarning", c.warning, std::nullopt});
    EXPECT_EQ(s.context.messages(), expected);
    EXPECT_TRUE(s.Clean());
  }
}

TEST_P(ProgressDlgTest, CancelFollowsEveryAnswerFromTheHost) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> stopFromCall;
    std::optional<std::vector<std::int32_t>> answers;
    std::vector<int> aborts;
  };
  // The abort state follows the latest answer and does not latch: answers 1, 0, 7, 0 give 1, 0, 1,
  // 0 for nonzero tests, so the expected values come from the scripted calls, read in order.
  // stopFromCall counts from 1, so 3 leaves the first two reports without an abort.
  const std::vector<Case> cases = {
      {"go on", std::nullopt, std::nullopt, {0, 0, 0, 0}},
      {"stop from the third report on", 3, std::nullopt, {0, 0, 1, 1}},
      {"a stop and then a go-on", std::nullopt, std::vector<std::int32_t>{1, 0, 7, 0}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refhost::ProgressScript script;
    script.stopFromCall = c.stopFromCall;
    script.answers = c.answers;
    Session s(ExportSide(), true, script);
    auto dlg = s.MakeDialog();
    // Before the first report there is no answer from the host, and the state is 0.
    EXPECT_EQ(dlg->GetAbort(), 0);
    dlg->SetTotalItems(4);
    std::vector<int> aborts;
    for (int i = 0; i < 4; ++i) {
      dlg->ProgressStep();
      aborts.push_back(dlg->GetAbort());
    }
    EXPECT_EQ(aborts, c.aborts);
    dlg->SetAbort(1);  // stored only: the host's answer decides
    // The case that goes on is the telling one: the state stays 0 although 1 has just been stored.
    EXPECT_EQ(dlg->GetAbort(), c.aborts.back());
  }
}

TEST_P(ProgressDlgTest, StatusTextsAndItemProgressOnlyReachTheLog) {
  Session s(ExportSide());
  auto dlg = s.MakeDialog();
  // Taken once the dialog exists, so what its construction did to the session is not counted
  // against the calls below.
  std::size_t journal = s.context.journal().size();
  // Code 12 selects a built-in status text, while code 0 below logs the caller's text with its
  // percent sign intact.
  dlg->SetStatusText("ignored", 12);
  EXPECT_EQ(log.LogLines().back(), "Making Reel Objects \n");
  dlg->SetStatusText("Reading 50%d", 0);
  EXPECT_EQ(log.LogLines().back(), "Reading 50%d \n");
  dlg->SetTotalBytes(300);
  dlg->ProgressItemStep(100);
  dlg->ProgressItemStep(250);
  // The byte count runs past the total, 100 + 250 = 350 of 300, but the item percentage stops at
  // 99. ProgressItem(1) then sets the uncapped value, 350 * 100 / 300 = 116 rounded down.
  EXPECT_EQ(dlg->GetByteCount(), 350u);
  EXPECT_EQ(dlg->m_nItemPercent, 99u);
  dlg->ProgressItem(1);
  EXPECT_EQ(dlg->m_nItemPercent, 116u);
  dlg->SetTotalItems(2);
  dlg->Progress(0);
  dlg->RestoreOldStatusText();
  dlg->CloseDlg();
  EXPECT_EQ(log.LogLines().back(),
            "Finished exporting.  Closing files and freeing memory.  This can take a while (up to several minutes).  "
            "Please wait. \n");
  // An unchanged journal shows that none of these calls touched the host, closing the dialog
  // included.
  EXPECT_EQ(s.context.journal().size(), journal);
  EXPECT_TRUE(s.context.progress().empty());
}

// Every TEST_P above runs once per direction. The returned suffix becomes part of the test name,
// so it must be unique and may not contain spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BothSessions, ProgressDlgTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Export" : "Import"; });

TEST(ProgressDlgPlainTest, WithoutASessionNothingReachesAHostAndFieldsAreKept) {
  LogCapture log;
  CProgressDlg* dlg = CreateProgressDlgObj();
  ASSERT_NE(dlg, nullptr);
  dlg->SetTotalItems(1);
  dlg->ProgressStep();
  dlg->ProgressStep();
  // Steps are counted without a session as well: two steps of one item make 200 percent.
  EXPECT_EQ(dlg->m_nStepPercent, 200u);
  EXPECT_EQ(dlg->GetAbort(), 0);
  dlg->AddToWarning("t", 0, 3);
  EXPECT_EQ(dlg->CreateDlg(), 1);
  int parent = 0;
  dlg->SetParentObj(&parent);
  EXPECT_EQ(dlg->GetParentObj(), &parent);
  ProgressAbortCallback callback = [] {};
  dlg->SetAbortCallback(callback);
  EXPECT_EQ(dlg->GetAbortCallback(), callback);
  dlg->incrementIsEmbeddedStereo();
  dlg->incrementIsEmbeddedStereo();
  EXPECT_EQ(dlg->isEmbeddedStereo(), 2);
  std::string status(300, 's');
  // The character takes bytes 254 and 255, but only bytes 0 to 254 fit. Keeping half of it would
  // leave invalid UTF-8, so the text is cut to 254 bytes.
  status.replace(254, 2, "\xC3\xA9");  // a two-byte character across the 255-byte limit
  dlg->SetOldStatusText(status.data());
  EXPECT_EQ(std::string(dlg->OldStatusText()), status.substr(0, 254));
  char version[8] = "keep";
  dlg->GetVersion(version);
  // The buffer comes back as it went in: the call writes no version.
  EXPECT_STREQ(version, "keep");
  // An object from CreateProgressDlgObj is handed back through its counterpart and not deleted
  // here.
  DeleteProgressDlgObj(dlg);
}

TEST(ProgressDlgPlainTest, LongCaptionIsCutAtAWholeCharacterWhileTheLogKeepsIt) {
  LogCapture log;
  std::string caption(1022, 'c');
  // After 1022 bytes only one more fits, which is less than the character needs, so it is dropped
  // whole.
  caption += "\xE2\x88\x91 end";  // a three-byte character across the 1023-byte limit
  CProgressDlg dlg;
  dlg.SetCaptionText(caption.c_str(), 0);
  EXPECT_EQ(std::string(dlg.Caption()), std::string(1022, 'c'));
  EXPECT_EQ(log.LogLines().back(), caption + " \n");
  EXPECT_EQ(dlg.CaptionNumber(), 0u);
}

}  // namespace
