/*
 * Drives CProgressDlg against a reference host and compares what the host recorded with what
 * reached the log. Steps become percent reports, and the host's answer to a report comes back
 * through GetAbort. Captions travel with those reports as a message number or as text, while
 * warnings go to the session's message list. Status and error texts stay in the log. A dialog can
 * also be made without a session, and it must then still keep its own state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvane/OmfDllProgressDlg.h"
#include "refhost/ReferenceHost.h"
#include "support/LogCapture.h"

namespace {

using refhost::MessageRecord;

// The reference host's sessions for one test; Release/AddRef are counted and audited by it.
struct Host {
  Host() : host([](std::uint32_t, vesp::Object*) { return 0; }) {}
  // With list set to false the session offers no message list, the case in which a warning has
  // nowhere to go.
  refhost::ExportSessionObject* Export(refhost::ProgressScript script = {}, bool list = true) {
    refhost::ExportSessionModel spec;
    spec.progress = std::move(script);
    spec.messageList = list;
    return host.MakeExportSession(spec);
  }
  refhost::ImportSessionObject* Import() { return host.MakeImportSession({}); }
  const std::vector<MessageRecord>& messages() { return host.context().messages(); }
  const std::vector<refhost::ProgressRecord>& reports() { return host.context().progress(); }
  refhost::ReferenceHost host;
};

// Leaves out the first two captured lines, so comparisons see only what the dialog calls logged
// after them. The capture must already hold at least two lines, or the range would start past its
// end.
std::vector<std::string> LogBody(const LogCapture& log) {
  std::vector<std::string> lines = log.LogLines();
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

// A count of 2 is the reference from creation plus the one the dialog takes. The inner block
// destroys both dialogs before the audit, which would otherwise find their references still held.
TEST(ProgressDlg, HoldsOneSessionReferenceForItsLife) {
  Host h;
  refhost::ExportSessionObject* exportSession = h.Export();
  refhost::ImportSessionObject* importSession = h.Import();
  {
    CProgressDlg a(exportSession);
    CProgressDlg b(importSession);
    EXPECT_EQ(exportSession->count(), 2);
    EXPECT_EQ(importSession->count(), 2);
    a.AddToWarning("x", 3508, 0);
    b.AddToWarning("x", 3508, 0);
    EXPECT_EQ(exportSession->messageList()->count(), 1);  // the list is held only during the call
  }
  EXPECT_TRUE(h.host.context().TakeAudit(0, nullptr).Clean());
}

TEST(ProgressDlg, StepPercentIsNotCappedButProgressIs) {
  LogCapture log;
  Host h;
  CProgressDlg dlg(h.Export());
  EXPECT_EQ(dlg.GetAbort(), 0);
  // With no total set there is nothing to divide by, and the step must report 0 percent.
  dlg.ProgressStep();  // total items 0
  EXPECT_EQ(h.reports().back().percent, 0u);
  EXPECT_EQ(dlg.m_nProgressPercent, 0u);

  // Clears the count so that the earlier step can't add to the five below.
  dlg.SetItemCount(0);
  dlg.SetTotalItems(4);
  // Five steps of four items are 125 percent. The host is told exactly that, while the stored
  // percent is held at 99. Progress(1) then stores the uncapped value without counting another
  // item, since a sixth would give 150.
  for (int i = 0; i < 5; ++i) dlg.ProgressStep();
  EXPECT_EQ(h.reports().back().percent, 125u);
  EXPECT_EQ(h.reports().back().total, 100u);
  EXPECT_EQ(dlg.m_nProgressPercent, 99u);
  dlg.Progress(1);
  EXPECT_EQ(dlg.m_nProgressPercent, 125u);

  dlg.SetTotalBytes(200);
  // 199 of 200 bytes is 99.5 percent, cut down to 99. Another 100 bytes make 299, or 149.5
  // percent: the step keeps showing 99, and ProgressItem(1) stores 149.
  dlg.ProgressItemStep(199);
  EXPECT_EQ(dlg.m_nItemPercent, 99u);
  dlg.ProgressItemStep(100);
  EXPECT_EQ(dlg.m_nItemPercent, 99u);
  dlg.ProgressItem(1);
  EXPECT_EQ(dlg.m_nItemPercent, 149u);
}

// A known code selects a message number and a fixed log text, and the caller's text is dropped.
// Code 0 sends the caller's text with number 0. The caption reaches the host with the next step,
// here at 50 and 100 percent of two items.
TEST(ProgressDlg, CaptionsByNumberOrByText) {
  LogCapture log;
  Host h;
  CProgressDlg dlg(h.Import());
  dlg.SetTotalItems(2);
  dlg.SetCaptionText("ignored", 9);
  dlg.ProgressStep();
  dlg.SetCaptionText("Caf\xC3\xA9 track", 0);
  dlg.ProgressStep();
  ASSERT_EQ(h.reports().size(), 2u);
  EXPECT_EQ(h.reports()[0].percent, 50u);
  EXPECT_EQ(h.reports()[0].messageNumber, 3400);
  EXPECT_FALSE(h.reports()[0].text.has_value());
  EXPECT_EQ(h.reports()[1].percent, 100u);
  EXPECT_EQ(h.reports()[1].messageNumber, 0);
  EXPECT_EQ(h.reports()[1].text, "Caf\xC3\xA9 track");  // widened as UTF-8, read back by the host
  EXPECT_EQ(LogBody(log), (std::vector<std::string>{"Checking Media Files \n", "Caf\xC3\xA9 track \n"}));
}

TEST(ProgressDlg, CaptionTableAndLongCaption) {
  LogCapture log;
  // No session is attached, so the caption fields have to be filled without any host.
  CProgressDlg dlg;
  const struct {
    int code;
    const char* text;
    std::uint32_t number;
  } table[] = {{1, "Converting Sound File", 3403}, {2, "Converting Media File", 3401},
               {3, "Extracting Sound Data", 3404}, {4, "Making Media Objects  Encapsulating Audio", 3407},
               {5, "Making Media Object References", 3408}, {6, "Making Tape Reels", 3409},
               {7, "Converting OMF File", 3402}, {8, "Making Composition Tracks", 3405},
               {9, "Checking Media Files", 3400}, {10, "Making Gain Control Points", 3406},
               {11, "as given", 0}};
  // Code 11 lies outside the table and falls back to the caller's text with number 0.
  for (const auto& row : table) {
    dlg.SetCaptionText("as given", row.code);
    EXPECT_STREQ(dlg.m_szCaption, row.text);
    EXPECT_EQ(dlg.m_nCaptionNumber, row.number);
  }
  std::string longCaption;
  for (int i = 0; i < 600; ++i) longCaption += "\xC3\xA9";  // 1200 bytes
  dlg.SetCaptionText(longCaption.c_str(), 0);
  // 1022 bytes are 511 two-byte characters; one more byte would leave half a character at the end.
  EXPECT_EQ(std::string(dlg.m_szCaption), longCaption.substr(0, 1022));  // whole characters only
  EXPECT_EQ(LogBody(log).back(), longCaption + " \n");                  // the log keeps it whole
}

TEST(ProgressDlg, CancelFollowsEveryAnswer) {
  LogCapture log;
  Host h;
  refhost::ProgressScript script;
  // An answer of 1 means go on and 0 means stop, so GetAbort shows the inverse. The last 1 clears
  // the abort again: a cancel is not remembered past the next answer.
  script.answers = std::vector<std::int32_t>{1, 0, 0, 1};
  CProgressDlg dlg(h.Export(script));
  std::vector<int> aborts;
  for (int i = 0; i < 4; ++i) {
    dlg.ProgressStep();
    aborts.push_back(dlg.GetAbort());
  }
  EXPECT_EQ(aborts, (std::vector<int>{0, 1, 1, 0}));

  Host other;  // reports are counted per host
  refhost::ProgressScript fromThird;
  fromThird.stopFromCall = 3;
  CProgressDlg cancelled(other.Export(fromThird));
  std::vector<int> later;
  for (int i = 0; i < 4; ++i) {
    cancelled.ProgressStep();
    cancelled.SetAbort(0);  // does not change what the host answered
    later.push_back(cancelled.GetAbort());
  }
  EXPECT_EQ(later, (std::vector<int>{0, 0, 1, 1}));

  // Without a host nobody can cancel, and the flag stays 0.
  CProgressDlg nobody;
  nobody.ProgressStep();
  EXPECT_EQ(nobody.GetAbort(), 0);
}

// The arguments are a text, a message number and an error code. Codes 112 and 113 become 3121 and
// 3122 on import but add nothing on export, while code 20 gives 3029 on both sides. A message
// number is passed on as it is, and the text is used only when both numbers are 0.
TEST(ProgressDlg, WarningNumbersOnEachSide) {
  Host exportHost, importHost;
  CProgressDlg onExport(exportHost.Export());
  CProgressDlg onImport(importHost.Import());
  for (CProgressDlg* dlg : {&onExport, &onImport}) {
    dlg->AddToWarning("disk", 0, 112);
    dlg->AddToWarning("disk", 0, 113);
    dlg->AddToWarning("bad", 0, 20);
    dlg->AddToWarning("x", 3508, 0);
    dlg->AddToWarning("Jos\xE9.wav", 0, 0);  // an 8-bit name from a file reaches the host as text
  }
  const std::vector<MessageRecord> exportExpected = {
      {"AddWarning", 3029, std::nullopt}, {"AddWarning", 3508, std::nullopt}, {"AddWarningText", 0, "Jos\xC3\xA9.wav"}};
  const std::vector<MessageRecord> importExpected = {{"AddWarning", 3121, std::nullopt},
                                                     {"AddWarning", 3122, std::nullopt},
                                                     {"AddWarning", 3029, std::nullopt},
                                                     {"AddWarning", 3508, std::nullopt},
                                                     {"AddWarningText", 0, "Jos\xC3\xA9.wav"}};
  EXPECT_EQ(exportHost.messages(), exportExpected);
  EXPECT_EQ(importHost.messages(), importExpected);

  Host silent;
  CProgressDlg noList(silent.Export({}, false));
  noList.AddToWarning("x", 3508, 0);  // no list: nothing, and no crash
  EXPECT_TRUE(silent.messages().empty());
}

TEST(ProgressDlg, AddToLogTableWarningsAndLiteralPercent) {
  LogCapture log;
  Host h;
  CProgressDlg dlg(h.Export());
  // Percent signs must come out unchanged, which shows that the text is not used as a format
  // string.
  dlg.AddToLog("100%s done %d", 0);
  dlg.AddToLog("ignored", 2);
  dlg.AddToLog("ignored", 4);
  dlg.AddToLog("ignored", 21);
  dlg.AddToLog("own text", 22);
  EXPECT_EQ(LogBody(log), (std::vector<std::string>{"100%s done %d",
                                                    "Event Media length is not equal to Actual Media length!",
                                                    "Aborting!", "There was a failure indicated in the export!",
                                                    "own text"}));
  // Three of the codes replaced the text in the log, yet only two warnings reach the host, so a
  // fixed log text does not imply a warning.
  EXPECT_EQ(h.messages(),
            (std::vector<MessageRecord>{{"AddWarning", 3507, std::nullopt}, {"AddWarning", 3500, std::nullopt}}));
}

TEST(ProgressDlg, StatusAndErrorTextsOnlyReachTheLog) {
  LogCapture log;
  Host h;
  CProgressDlg dlg(h.Export());
  dlg.SetStatusText("ignored", 12);
  dlg.SetStatusText("plain", 15);
  dlg.SetErrorText("ignored", 31);
  dlg.SetErrorText("other", 1);
  dlg.CloseDlg();
  EXPECT_EQ(dlg.CreateDlg(), 1);
  // Each text call logs one line, and CloseDlg and CreateDlg together add just one more.
  EXPECT_EQ(LogBody(log),
            (std::vector<std::string>{"Making Reel Objects \n", "plain \n", "Error encountered at time code:  \n",
                                      "other \n",
                                      "Finished exporting.  Closing files and freeing memory.  This can take a "
                                      "while (up to several minutes).  Please wait. \n"}));
  EXPECT_TRUE(h.reports().empty());
  EXPECT_TRUE(h.messages().empty());
}

TEST(ProgressDlg, PlainAccessorsAndExports) {
  CProgressDlg* dlg = CreateProgressDlgObj();
  ASSERT_NE(dlg, nullptr);
  int parent = 0;
  dlg->SetParentObj(&parent);
  EXPECT_EQ(dlg->GetParentObj(), &parent);
  dlg->SetByteCount(5);
  dlg->SetTotalBytes(9);
  EXPECT_EQ(dlg->GetByteCount(), 5u);
  EXPECT_EQ(dlg->GetTotalBytes(), 9u);
  // Static storage lets the lambda use the flag without a capture, so it can still convert to a
  // plain function pointer.
  static bool called = false;
  dlg->SetAbortCallback([] { called = true; });
  ASSERT_NE(dlg->GetAbortCallback(), nullptr);
  EXPECT_FALSE(called);  // stored, never called
  std::string status(300, 's');
  dlg->SetOldStatusText(status.data());
  EXPECT_EQ(std::string(dlg->m_szOldStatusText), std::string(255, 's'));
  char version[8] = "keep";
  // The buffer must be left untouched, so a caller can't count on GetVersion to fill it.
  dlg->GetVersion(version);
  EXPECT_STREQ(version, "keep");
  // This is a counter despite its question-like getter: two calls give 2, not 1.
  dlg->incrementIsEmbeddedStereo();
  dlg->incrementIsEmbeddedStereo();
  EXPECT_EQ(dlg->isEmbeddedStereo(), 2);
  DeleteProgressDlgObj(dlg);
}

#if !defined(_WIN32) && !defined(NDEBUG)
// The check relies on assert, which NDEBUG removes, hence the build condition. The pattern matches
// the asserted expression printed to stderr.
TEST(ProgressDlgDeathTest, NullObjectToDeleteIsAnAssertion) {
  EXPECT_DEATH(DeleteProgressDlgObj(nullptr), "pDlg");
}
#endif

}  // namespace
