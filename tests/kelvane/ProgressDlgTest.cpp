#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kelvane/OmfDllProgressDlg.h"
#include "support/LogCapture.h"

namespace {

// A minimal counted host object: the count must come back to 1 when the test is done.
template <class Base>
class Counted : public Base {
 public:
  std::int32_t AddRef() override { return ++refs; }
  std::int32_t Release() override { return --refs; }
  std::int32_t refs = 1;
};

struct Message {
  std::string op;
  std::int32_t number;
  std::u16string text;
  bool operator==(const Message&) const = default;
};

class FakeMessageList : public Counted<vesp::MessageList> {
 public:
  void AddError(std::int32_t n) override { messages.push_back({"AddError", n, u""}); }
  void AddWarning(std::int32_t n) override { messages.push_back({"AddWarning", n, u""}); }
  void AddWarningText(const char16_t* t) override { messages.push_back({"AddWarningText", 0, t}); }
  std::vector<Message> messages;
};

struct Report {
  std::uint32_t percent, total;
  std::int32_t number;
  std::u16string text;
  bool hasText;
  bool operator==(const Report&) const = default;
};

// Answers 1 to every progress report until `stopFrom` reports have been made (0 = never).
template <class Session>
class ProgressSessionBase : public Counted<Session> {
 public:
  vesp::MessageList* GetMessageList() override { return hasList ? &list : nullptr; }
  std::uint8_t ReportProgress(std::uint32_t percent, std::uint32_t total, std::int32_t number,
                              const char16_t* text) override {
    reports.push_back({percent, total, number, text ? text : u"", text != nullptr});
    if (!answers.empty()) {
      std::uint8_t a = answers.front();
      answers.erase(answers.begin());
      return a;
    }
    return stopFrom != 0 && reports.size() >= stopFrom ? 0 : 1;
  }
  FakeMessageList list;
  bool hasList = true;
  std::size_t stopFrom = 0;
  std::vector<std::uint8_t> answers;
  std::vector<Report> reports;
};

class FakeExportSession : public ProgressSessionBase<vesp::ExportSession> {
 public:
  vesp::String* GetName() override { return nullptr; }
  std::int32_t GetSampleRate() override { return 48000; }
  std::int32_t GetBitDepth() override { return 16; }
  std::int32_t GetSourceFileCount() override { return 0; }
  vesp::SourceFile* GetSourceFile(std::int32_t) override { return nullptr; }
  std::int32_t GetTrackCount() override { return 0; }
  vesp::ExportTrack* GetTrack(std::int32_t) override { return nullptr; }
  void GetTimeFormat(std::int32_t*, std::int32_t*, std::uint8_t*, std::uint8_t*, std::int32_t*) override {}
  std::int64_t GetStartOffset() override { return 0; }
  float ConvertKeyframeValue(float v) override { return v; }
  bool GetEmbedMedia() override { return false; }
};

class FakeImportSession : public ProgressSessionBase<vesp::ImportSession> {
 public:
  void SetDescription(const char16_t*) override {}
  void SetSampleRate(std::int32_t) override {}
  void SetChannelMode(std::int32_t) override {}
  vesp::MediaAsset* CreateMediaAsset(std::int32_t) override { return nullptr; }
  vesp::ImportTrack* CreateTrack(std::int32_t) override { return nullptr; }
  void SetTimeFormatState(std::int32_t, std::int32_t, bool, bool, std::int32_t) override {}
  void CompleteImport(bool, double) override {}
  void SetStartOffset(std::int64_t) override {}
  vesp::String* GetAssetFolder() override { return nullptr; }
  float ConvertGainValue(float v) override { return v; }
  vesp::String* ResolveFileLocator(const char16_t*) override { return nullptr; }
};

std::vector<std::string> LogBody(const LogCapture& log) {
  std::vector<std::string> lines = log.LogLines();
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

TEST(ProgressDlg, HoldsOneSessionReferenceForItsLife) {
  FakeExportSession exportSession;
  FakeImportSession importSession;
  {
    CProgressDlg a(&exportSession);
    CProgressDlg b(&importSession);
    EXPECT_EQ(exportSession.refs, 2);
    EXPECT_EQ(importSession.refs, 2);
    a.AddToWarning("x", 3508, 0);
    b.AddToWarning("x", 3508, 0);
    EXPECT_EQ(exportSession.list.refs, 1);  // the list is held only during the call
  }
  EXPECT_EQ(exportSession.refs, 1);
  EXPECT_EQ(importSession.refs, 1);
}

TEST(ProgressDlg, StepPercentIsNotCappedButProgressIs) {
  LogCapture log;
  FakeExportSession session;
  CProgressDlg dlg(&session);
  EXPECT_EQ(dlg.GetAbort(), 0);
  dlg.ProgressStep();  // total items 0
  EXPECT_EQ(session.reports.back().percent, 0u);
  EXPECT_EQ(dlg.m_nProgressPercent, 0u);

  dlg.SetItemCount(0);
  dlg.SetTotalItems(4);
  for (int i = 0; i < 5; ++i) dlg.ProgressStep();
  EXPECT_EQ(session.reports.back().percent, 125u);
  EXPECT_EQ(dlg.m_nProgressPercent, 99u);
  dlg.Progress(1);
  EXPECT_EQ(dlg.m_nProgressPercent, 125u);

  dlg.SetTotalBytes(200);
  dlg.ProgressItemStep(199);
  EXPECT_EQ(dlg.m_nItemPercent, 99u);
  dlg.ProgressItemStep(100);
  EXPECT_EQ(dlg.m_nItemPercent, 99u);
  dlg.ProgressItem(1);
  EXPECT_EQ(dlg.m_nItemPercent, 149u);
}

TEST(ProgressDlg, CaptionsByNumberOrByText) {
  LogCapture log;
  FakeImportSession session;
  CProgressDlg dlg(&session);
  dlg.SetTotalItems(2);
  dlg.SetCaptionText("ignored", 9);
  dlg.ProgressStep();
  dlg.SetCaptionText("Caf\xC3\xA9 track", 0);
  dlg.ProgressStep();
  ASSERT_EQ(session.reports.size(), 2u);
  EXPECT_EQ(session.reports[0], (Report{50, 100, 3400, u"", false}));
  EXPECT_EQ(session.reports[1], (Report{100, 100, 0, u"Caf\u00E9 track", true}));
  EXPECT_EQ(LogBody(log), (std::vector<std::string>{"Checking Media Files \n", "Caf\xC3\xA9 track \n"}));
}

TEST(ProgressDlg, CaptionTableAndLongCaption) {
  LogCapture log;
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
  for (const auto& row : table) {
    dlg.SetCaptionText("as given", row.code);
    EXPECT_STREQ(dlg.m_szCaption, row.text);
    EXPECT_EQ(dlg.m_nCaptionNumber, row.number);
  }
  std::string longCaption;
  for (int i = 0; i < 600; ++i) longCaption += "\xC3\xA9";  // 1200 bytes
  dlg.SetCaptionText(longCaption.c_str(), 0);
  EXPECT_EQ(std::string(dlg.m_szCaption), longCaption.substr(0, 1022));  // whole characters only
  EXPECT_EQ(LogBody(log).back(), longCaption + " \n");                  // the log keeps it whole
}

TEST(ProgressDlg, CancelFollowsEveryAnswer) {
  LogCapture log;
  FakeExportSession session;
  session.answers = {1, 0, 0, 1};
  CProgressDlg dlg(&session);
  std::vector<int> aborts;
  for (int i = 0; i < 4; ++i) {
    dlg.ProgressStep();
    aborts.push_back(dlg.GetAbort());
  }
  EXPECT_EQ(aborts, (std::vector<int>{0, 1, 1, 0}));
  dlg.SetAbort(0);
  session.stopFrom = 5;
  dlg.ProgressStep();
  EXPECT_EQ(dlg.GetAbort(), 1);  // SetAbort does not change the host's answer

  CProgressDlg nobody;
  nobody.ProgressStep();
  EXPECT_EQ(nobody.GetAbort(), 0);
}

TEST(ProgressDlg, WarningNumbersOnEachSide) {
  FakeExportSession exportSession;
  FakeImportSession importSession;
  CProgressDlg onExport(&exportSession);
  CProgressDlg onImport(&importSession);
  for (CProgressDlg* dlg : {&onExport, &onImport}) {
    dlg->AddToWarning("disk", 0, 112);
    dlg->AddToWarning("disk", 0, 113);
    dlg->AddToWarning("bad", 0, 20);
    dlg->AddToWarning("x", 3508, 0);
    dlg->AddToWarning("Jos\xE9.wav", 0, 0);
  }
  const std::vector<Message> exportExpected = {
      {"AddWarning", 3029, u""}, {"AddWarning", 3508, u""}, {"AddWarningText", 0, u"Jos\u00E9.wav"}};
  const std::vector<Message> importExpected = {{"AddWarning", 3121, u""},
                                               {"AddWarning", 3122, u""},
                                               {"AddWarning", 3029, u""},
                                               {"AddWarning", 3508, u""},
                                               {"AddWarningText", 0, u"Jos\u00E9.wav"}};
  EXPECT_EQ(exportSession.list.messages, exportExpected);
  EXPECT_EQ(importSession.list.messages, importExpected);

  exportSession.hasList = false;
  onExport.AddToWarning("x", 3508, 0);  // no list: nothing, and no crash
  EXPECT_EQ(exportSession.list.messages.size(), 3u);
}

TEST(ProgressDlg, AddToLogTableWarningsAndLiteralPercent) {
  LogCapture log;
  FakeExportSession session;
  CProgressDlg dlg(&session);
  dlg.AddToLog("100%s done %d", 0);
  dlg.AddToLog("ignored", 2);
  dlg.AddToLog("ignored", 4);
  dlg.AddToLog("ignored", 21);
  dlg.AddToLog("own text", 22);
  EXPECT_EQ(LogBody(log), (std::vector<std::string>{"100%s done %d",
                                                    "Event Media length is not equal to Actual Media length!",
                                                    "Aborting!", "There was a failure indicated in the export!",
                                                    "own text"}));
  EXPECT_EQ(session.list.messages,
            (std::vector<Message>{{"AddWarning", 3507, u""}, {"AddWarning", 3500, u""}}));
}

TEST(ProgressDlg, StatusAndErrorTextsOnlyReachTheLog) {
  LogCapture log;
  FakeExportSession session;
  CProgressDlg dlg(&session);
  dlg.SetStatusText("ignored", 12);
  dlg.SetStatusText("plain", 15);
  dlg.SetErrorText("ignored", 31);
  dlg.SetErrorText("other", 1);
  dlg.CloseDlg();
  EXPECT_EQ(dlg.CreateDlg(), 1);
  EXPECT_EQ(LogBody(log),
            (std::vector<std::string>{"Making Reel Objects \n", "plain \n", "Error encountered at time code:  \n",
                                      "other \n",
                                      "Finished exporting.  Closing files and freeing memory.  This can take a "
                                      "while (up to several minutes).  Please wait. \n"}));
  EXPECT_TRUE(session.reports.empty());
  EXPECT_TRUE(session.list.messages.empty());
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
  static bool called = false;
  dlg->SetAbortCallback([] { called = true; });
  ASSERT_NE(dlg->GetAbortCallback(), nullptr);
  EXPECT_FALSE(called);  // stored, never called
  std::string status(300, 's');
  dlg->SetOldStatusText(status.data());
  EXPECT_EQ(std::string(dlg->m_szOldStatusText), std::string(255, 's'));
  char version[8] = "keep";
  dlg->GetVersion(version);
  EXPECT_STREQ(version, "keep");
  dlg->incrementIsEmbeddedStereo();
  dlg->incrementIsEmbeddedStereo();
  EXPECT_EQ(dlg->isEmbeddedStereo(), 2);
  DeleteProgressDlgObj(dlg);
}

#if !defined(_WIN32) && !defined(NDEBUG)
TEST(ProgressDlgDeathTest, NullObjectToDeleteIsAnAssertion) {
  EXPECT_DEATH(DeleteProgressDlgObj(nullptr), "pDlg");
}
#endif

}  // namespace
