// The entry point's selector table, driven through the reference host with the plug-in linked in.
#include <gtest/gtest.h>


#include "plugin/QuillaneInterface.h"
#include "refhost/ReferenceHost.h"
#include "support/LogCapture.h"

// Declared here by hand with C linkage, so this prototype must match the definition's name and
// parameter list for the link and the calls to work.
extern "C" int SessionInterface(std::uint32_t selector, vesp::Object* hostObject);

namespace {

using refhost::ReferenceHost;

// Gives the host one source entry, id 7 with 100 samples, under a path that need not exist. No
// tracks are added, so the tests here check how the entry point answers a call and not what an
// export contains.
refhost::ExportSessionModel SmallExport() {
  refhost::ExportSessionModel model;
  model.sourceFiles.push_back(refhost::SourceFileModel{7, std::string("/nowhere/dlg.wav"), 100, std::nullopt});
  return model;
}

// Five groups of 8, 4, 4, 4 and 12 upper-case hexadecimal digits.
bool IsUpperCaseGuid(const std::string& text) {
  // Serves for both the length check and the hyphen positions; each X marks a place for a digit.
  const std::string shape = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    // A hyphen is accepted only where the shape has one, and a digit only where it has none, so
    // lower-case a to f fails at any position.
    if (shape[i] == '-' ? c != '-' : !hex) return false;
  }
  return true;
}

// Binds a reference host to SessionInterface and gives each test one export and one import
// session. The plug-in behind PluginInstance() outlives a single test, which is why both set-up
// and tear-down send it a selector.
class SessionEntryTest : public ::testing::Test {
 protected:
  SessionEntryTest() : host(SessionInterface) {
    // The host makes both sessions, and the fixture keeps plain pointers that it never deletes.
    exportSession = host.MakeExportSession(SmallExport());
    importSession = host.MakeImportSession({});
    host.Call(2, nullptr);  // every test starts uninitialised, whatever the one before left
  }
  void TearDown() override {
    host.Call(1, nullptr);  // the last call drops any held reference before the audit is read
    // The audit is read for each recorded call, including the selector 2 sent by the constructor,
    // so a failure names the selector that caused it.
    for (const refhost::CallRecord& call : host.calls()) {
      EXPECT_TRUE(call.audit.leaked.empty()) << "leak after selector " << call.selector << ": "
                                             << call.audit.leaked.front().object;
      EXPECT_TRUE(call.audit.overReleased.empty()) << "over-release in selector " << call.selector;
    }
  }
  // A negative index means the text was not found. Tests pass the journal size taken before their
  // calls as the start, so that entries from set-up cannot satisfy the search.
  bool Journaled(const std::string& text, std::size_t from = 0) const {
    return host.context().FindInJournal(text, from) >= 0;
  }

  // Members are built in declaration order and destroyed in reverse, so the log capture is in
  // place before the host exists and lasts until the host is gone.
  LogCapture log;
  ReferenceHost host;
  refhost::ExportSessionObject* exportSession;
  refhost::ImportSessionObject* importSession;
};

TEST_F(SessionEntryTest, SelectorsAboveFiveAnswerMinusTwoAndStillDropTheHeldMessageList) {
  // 4294967295 is the largest 32-bit value and would read as -1 if the selector were compared as a
  // signed number.
  for (std::uint32_t selector : {6u, 7u, 4294967295u}) {
    SCOPED_TRACE(selector);
    // Selector 5 leaves the message list held even on an uninitialised plug-in, which gives the
    // unknown selector something to drop.
    EXPECT_EQ(host.Call(5, exportSession), 0);
    ASSERT_EQ(host.calls().back().audit.held.size(), 1u);
    EXPECT_EQ(host.calls().back().audit.held[0].object, "exportSession.messageList");
    EXPECT_EQ(host.Call(selector, exportSession), -2);
    EXPECT_TRUE(host.calls().back().audit.held.empty());
    // A count of 1 shows that just the extra reference went and that the session's list is still
    // alive.
    EXPECT_EQ(exportSession->messageList()->count(), 1);
  }
}

TEST_F(SessionEntryTest, RequiredObjectMissingAnswersMinusSixAndDoesNothing) {
  // Selectors 1 and 2 are left out because they accept a null object.
  for (std::uint32_t selector : {0u, 3u, 4u, 5u}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(host.Call(selector, nullptr), -6);
  }
  EXPECT_TRUE(host.registrar()->record().options.empty());
  EXPECT_FALSE(PluginInstance().IsInitialized());
  // Still uninitialised after the refused selector 0: an export does nothing.
  std::size_t mark = host.context().journal().size();
  EXPECT_EQ(host.Call(5, exportSession), 0);
  EXPECT_FALSE(Journaled("exportSession.GetName", mark));
}

TEST_F(SessionEntryTest, ExportBeforeInitialisationHoldsTheMessageListUntilTheNextCall) {
  std::size_t mark = host.context().journal().size();
  EXPECT_EQ(host.Call(5, exportSession), 0);
  EXPECT_TRUE(Journaled("exportSession.GetMessageList() -> exportSession.messageList", mark));
  // GetName stands for the start of real export work; taking the message list comes earlier and
  // happens regardless of initialisation.
  EXPECT_FALSE(Journaled("exportSession.GetName", mark));
  EXPECT_EQ(host.calls().back().audit.held, (std::vector<refhost::CountEntry>{{"exportSession.messageList", 1}}));
  EXPECT_EQ(host.Call(1, nullptr), 0);
  EXPECT_TRUE(host.calls().back().audit.held.empty());
}

TEST_F(SessionEntryTest, ExportWithoutMessageListHoldsNothing) {
  refhost::ExportSessionModel model = SmallExport();
  // Without a list there is nothing to carry over to the next call, so the audit must balance at
  // once and not one call later.
  model.messageList = false;
  refhost::ExportSessionObject* bare = host.MakeExportSession(model);
  EXPECT_EQ(host.Call(5, bare), 0);
  EXPECT_TRUE(host.calls().back().audit.held.empty());
  EXPECT_TRUE(host.calls().back().audit.Clean());
}

TEST_F(SessionEntryTest, ImportAndExportAfterShutdownAnswerZeroAndDoNothing) {
  EXPECT_EQ(host.Call(0, host.registrar()), 0);
  EXPECT_TRUE(PluginInstance().IsInitialized());
  EXPECT_EQ(host.Call(2, nullptr), 0);
  EXPECT_FALSE(PluginInstance().IsInitialized());
  std::size_t mark = host.context().journal().size();
  EXPECT_EQ(host.Call(4, importSession), 0);
  EXPECT_EQ(host.Call(5, exportSession), 0);
  // The import check rules out any call on the session. The export check can rule out only
  // GetName, because selector 5 still takes the message list after shutdown.
  EXPECT_FALSE(Journaled("importSession.", mark));
  EXPECT_FALSE(Journaled("exportSession.GetName", mark));
}

TEST_F(SessionEntryTest, StartAndShutdownNeedNoObjectAndTouchNoneGiven) {
  EXPECT_EQ(host.Call(1, nullptr), 0);
  EXPECT_EQ(host.Call(2, nullptr), 0);
  std::size_t mark = host.context().journal().size();
  // The objects are deliberately of kinds these selectors have no use for; the journal must show
  // no call on either.
  EXPECT_EQ(host.Call(1, host.registrar()), 0);
  EXPECT_EQ(host.Call(2, importSession), 0);
  EXPECT_FALSE(Journaled("registrar.", mark));
  EXPECT_FALSE(Journaled("importSession.", mark));
}

TEST_F(SessionEntryTest, InitialiseRegistersInTheHostsOrderWithIdenticalFileTypes) {
  std::size_t mark = host.context().journal().size();
  EXPECT_EQ(host.Call(0, host.registrar()), 0);
  std::vector<std::string> calls;
  // Only entries that begin with the registrar's prefix are kept, so other journal lines between
  // them do not disturb the order check.
  for (std::size_t i = mark; i < host.context().journal().size(); ++i)
    if (host.context().journal()[i].rfind("registrar.", 0) == 0) calls.push_back(std::string(host.context().journal()[i]));
  // Both expected lines share this tail, so the two file type calls must carry the same name,
  // extension list and number.
  const std::string type = "\"OMF\", [\"omf\"], 1) -> 0";
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "registrar.SetOption(1, 0) -> 0",
                       "registrar.SetIdentity(\"A05DE556-5083-4E6A-AE58-6BD0FCB54350\", \"VL OMF PLug-In\") -> 0",
                       "registrar.SetOption(1, 0) -> 0",
                       "registrar.AddFileTypeA(" + type,
                       "registrar.AddFileTypeB(" + type,
                   }));
  const refhost::RegistrarRecord& r = host.registrar()->record();
  EXPECT_TRUE(IsUpperCaseGuid(*r.guid)) << *r.guid;
  EXPECT_EQ(r.fileTypesA, r.fileTypesB);
  // Initialising again replaces the first initialisation; the plug-in stays initialised.
  EXPECT_EQ(host.Call(0, host.registrar()), 0);
  // Each initialisation sets an option twice and the registrar's record accumulates, so two rounds
  // give 2 + 2 = 4 entries.
  EXPECT_EQ(host.registrar()->record().options.size(), 4u);
  EXPECT_TRUE(PluginInstance().IsInitialized());
}

TEST_F(SessionEntryTest, EachSessionOpenReplacesThePathAndLogsIt) {
  // The path mixes two-byte and three-byte UTF-8 characters with a %d, which would be altered if
  // the path were ever used as a format string.
  const std::string second = "/data/Sh\xC3\xB6w \xE2\x88\x91 %d.omf";
  EXPECT_EQ(host.Call(3, host.MakeOpenRequest("/data/first.omf")), 0);
  EXPECT_EQ(host.Call(3, host.MakeOpenRequest(second)), 0);
  // The stored path is UTF-16: the bytes C3 B6 become U+00F6, and E2 88 91 become U+2211.
  EXPECT_EQ(PluginInstance().SessionPath(), u"/data/Sh\u00F6w \u2211 %d.omf");
  std::string text = log.LogText();
  std::size_t a = text.find("SessionOpen \"/data/first.omf\"\n\r\n");
  std::size_t b = text.find("SessionOpen \"" + second + "\"\n\r\n");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  EXPECT_LT(a, b);
}

TEST_F(SessionEntryTest, ConversionsWithoutWorkingDriversFailAndReleaseTheSession) {
  EXPECT_EQ(host.Call(0, host.registrar()), 0);
  EXPECT_EQ(host.Call(3, host.MakeOpenRequest("/data/show.omf")), 0);
  EXPECT_EQ(host.Call(4, importSession), -4);
  EXPECT_TRUE(host.calls().back().audit.held.empty());
  EXPECT_EQ(host.Call(5, exportSession), -4);
  // The list stays held after a failed export just as after a successful one, so messages remain
  // reachable until the next call; the import holds nothing.
  EXPECT_EQ(host.calls().back().audit.held, (std::vector<refhost::CountEntry>{{"exportSession.messageList", 1}}));
}

}  // namespace
