// The reference host's own rules: base counts and the audit, the progress script, value rules,
// locator resolution, null answers and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "refhost/Builders.h"
#include "refhost/CallJournal.h"
#include "refhost/HostPaths.h"
#include "refhost/ReferenceHost.h"
#include "refhost/Runner.h"
#include "support/TempDir.h"

namespace {

using namespace refhost;

// For tests that call the host objects directly and never go through host.Call, where the plug-in
// function is needed just to construct the host.
int Ignore(std::uint32_t, vesp::Object*) { return 0; }

// One row of the audit table: what the plug-in function does to the counts during a single call,
// and what the audit after that call must say.
struct CountCase {
  const char* name;
  std::uint32_t selector;
  int listAddRefs;     // references the "plug-in" adds to the export message list and keeps
  int sessionAddRefs;  // ... to the export session
  int releases;        // Releases of the session without a matching AddRef
  // Each entry pairs an object's name with its references above the base count. Held ones are
  // expected, leaked ones are not.
  std::vector<CountEntry> held, leaked;
  // A number of entries, not a depth: two surplus Releases of one session must give two entries.
  std::size_t overReleased;
};

// Texts on both sides of the lengths where a length takes another byte, where a text stops
// sharing a block and where a block is full, mixed with entries given whole.
TEST(CallJournalTest, EntriesReadBackAsTheyWereAdded) {
  const std::string track = "session.track[0]", clip = "session.track[0].clip[12]";
  const char* const kSetName = "SetName";
  const char* const kGetPath = "GetPath";
  struct Case {
    // A null path marks an entry that is added whole, without a path and operation in front.
    const std::string* path;
    const char* operation;
    std::size_t length;
  };
  // 127 and 16383 are the largest numbers that fit 7 and 14 bits, hence the neighbours 128 and
  // 16384. The long and short entries are mixed so that an entry is also read back correctly right
  // after one of a very different size.
  const Case cases[] = {
      {&track, kSetName, 0},       {&clip, kGetPath, 1},        {nullptr, nullptr, 0},     {&clip, kSetName, 127},
      {&track, kGetPath, 128},     {nullptr, nullptr, 129},     {&clip, kSetName, 16383},  {&clip, kSetName, 16384},
      {&track, kGetPath, 16385},   {nullptr, nullptr, 70000},   {&clip, kGetPath, 65000},  {&track, kSetName, 3},
      {&clip, kSetName, 40000},    {nullptr, nullptr, 16370},   {&track, kGetPath, 16371}, {&clip, kGetPath, 5},
  };
  CallJournal journal;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each entry is filled with its own letter, 'a' to 'p' for the 16 cases, so reading from a
    // neighbour's text shows up even where lengths are close.
    std::string rest(cases[i].length, static_cast<char>('a' + i));
    if (cases[i].path) {
      journal.Add(*cases[i].path, cases[i].operation, rest);
      expected.push_back(*cases[i].path + "." + cases[i].operation + rest);
    } else {
      journal.Add(rest);
      expected.push_back(rest);
    }
  }
  ASSERT_EQ(journal.size(), expected.size());
  // Reading by index and reading the whole list are checked separately, and both must give the
  // same texts.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(journal[i], expected[i]) << "entry " << i;
  EXPECT_EQ(journal.Entries(), expected);
}

TEST(AuditTest, OnlyOneListReferenceAfterAnExportIsExpected) {
  // The allowance is for exactly one reference to the message list after selector 5. With two, the
  // entry moves to leaked with its full count of 2 instead of being split into one held and one
  // leaked. The same single reference after selector 4 is a leak.
  const std::vector<CountCase> cases = {
      {"nothing kept", 5, 0, 0, 0, {}, {}, 0},
      {"list held after export", 5, 1, 0, 0, {{"exportSession.messageList", 1}}, {}, 0},
      {"list held twice", 5, 2, 0, 0, {}, {{"exportSession.messageList", 2}}, 0},
      {"list held after import", 4, 1, 0, 0, {}, {{"exportSession.messageList", 1}}, 0},
      {"session kept", 5, 0, 1, 0, {}, {{"exportSession", 1}}, 0},
      {"session released too often", 1, 0, 0, 2, {}, {}, 2},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSessionObject* session = nullptr;
    // The function captures the session pointer by reference because the session can be made only
    // once the host exists. It runs inside host.Call, so the pointer must be set before that call.
    ReferenceHost host([&](std::uint32_t, vesp::Object*) {
      for (int i = 0; i < c.listAddRefs; ++i) session->GetMessageList()->AddRef();
      for (int i = 0; i < c.sessionAddRefs; ++i) session->AddRef();
      for (int i = 0; i < c.releases; ++i) session->Release();
      return 0;
    });
    session = host.MakeExportSession({});
    host.Call(c.selector, session);
    const Audit& audit = host.calls().back().audit;
    EXPECT_EQ(audit.held, c.held);
    EXPECT_EQ(audit.leaked, c.leaked);
    EXPECT_EQ(audit.overReleased.size(), c.overReleased);
    // A held reference does not make an audit unclean; only leaks and over-releases do.
    EXPECT_EQ(audit.Clean(), c.leaked.empty() && c.overReleased == 0);
    // An over-release never frees the object: the host's base count stays.
    EXPECT_GE(session->count(), 1);
    // The session was made from an empty model, so 48000 is the default rate. Reading it shows
    // that the object still works after the surplus Releases.
    EXPECT_EQ(session->GetSampleRate(), 48000);
  }
}

TEST(AuditTest, OverReleasesAreReportedOnceAtTheCallThatMadeThem) {
  StringObject* text = nullptr;
  int calls = 0;
  // The counter limits the surplus Release to the first call. The second call does nothing, so
  // anything its audit reported would be the old fault showing again.
  ReferenceHost host([&](std::uint32_t, vesp::Object*) {
    if (calls++ == 0) text->Release();
    return 0;
  });
  // The name given to Make is the one by which the audit refers to the object.
  text = host.context().Make<StringObject>("text", u"abc");
  // No object is passed to the call, yet its audit must find the text: it covers the objects of
  // the host's context, not just the argument.
  host.Call(1, nullptr);
  host.Call(2, nullptr);
  // -1 means one reference below the base count.
  EXPECT_EQ(host.calls()[0].audit.overReleased, (std::vector<CountEntry>{{"text", -1}}));
  EXPECT_TRUE(host.calls()[1].audit.Clean());
  EXPECT_EQ(std::u16string(text->GetText()), u"abc");
  // One unclean call is enough for this to be false, even though the latest audit is clean.
  EXPECT_FALSE(host.AllAuditsClean());
}

ProgressScript Script(std::optional<std::int32_t> stopFromCall, std::optional<std::vector<std::int32_t>> answers) {
  ProgressScript script;
  script.stopFromCall = stopFromCall;
  script.answers = std::move(answers);
  return script;
}

TEST(ProgressScriptTest, AnswersFollowTheScript) {
  struct Case {
    const char* name;
    ProgressScript script;
    std::vector<int> answers;
  };
  // Calls are counted from 1, so stopFromCall 3 gives 1, 1, 0, 0. A list is used up entry by
  // entry, with values such as 2 passed through, and later calls get 1. When a list is present
  // stopFromCall has no say at all: with 2 and the list {0}, the second call still gets 1.
  const std::vector<Case> cases = {
      {"default", Script(std::nullopt, std::nullopt), {1, 1, 1, 1}},
      {"stop from the third call on", Script(3, std::nullopt), {1, 1, 0, 0}},
      {"stop from the first", Script(1, std::nullopt), {0, 0, 0, 0}},
      {"answer list, then 1", Script(std::nullopt, std::vector<std::int32_t>{1, 0, 2}), {1, 0, 2, 1}},
      {"the list wins over stopFromCall", Script(2, std::vector<std::int32_t>{0}), {0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceHost host(Ignore);
    ExportSessionModel model;
    model.progress = c.script;
    ExportSessionObject* session = host.MakeExportSession(model);
    std::vector<int> answers;
    // The expected answers also set the number of calls. Odd calls carry a message number and no
    // text, even ones a text and number 0: i = 1 reports 40 with 3400, i = 2 reports 80 with
    // "Converting". A null text must be recorded as absent, not as empty.
    for (std::uint32_t i = 0; i < c.answers.size(); ++i)
      answers.push_back(session->ReportProgress(i * 40, 100, i % 2 ? 3400 : 0, i % 2 ? nullptr : u"Converting"));
    EXPECT_EQ(answers, c.answers);
    const auto& records = host.context().progress();
    ASSERT_EQ(records.size(), c.answers.size());
    EXPECT_EQ(records[1].percent, 40u);
    EXPECT_EQ(records[1].messageNumber, 3400);
    EXPECT_FALSE(records[1].text);
    EXPECT_EQ(records[2].text, "Converting");
  }
}

TEST(ValueScaleTest, DecibelRulesAreInverseAndIdentityPassesValues) {
  // The tolerance grows with the value, 1e-5 of it, so that small gains are held to the same
  // relative accuracy as large ones.
  for (float linear : {0.001f, 0.25f, 0.5f, 1.0f, 2.0f, 3.999f}) {
    float host = LinearToGainValue(ValueScale::kDecibel, linear);
    EXPECT_NEAR(KeyframeValueToLinear(ValueScale::kDecibel, host), linear, linear * 1e-5f);
  }
  // 20 * log10(0.5) is -6.0206, and back, 10^(-6 / 20) is 0.501187. These fixed points catch a
  // wrong factor that a round trip alone would cancel out.
  EXPECT_NEAR(LinearToGainValue(ValueScale::kDecibel, 0.5f), -6.0206f, 1e-4f);
  EXPECT_NEAR(KeyframeValueToLinear(ValueScale::kDecibel, -6.0f), 0.501187f, 1e-5f);
  // Zero, negative values and NaN have no finite logarithm, so they give the floor of -144 instead
  // of an infinity or NaN.
  for (float silent : {0.0f, -1.0f, std::nanf("")}) EXPECT_EQ(LinearToGainValue(ValueScale::kDecibel, silent), -144.0f);
  EXPECT_EQ(LinearToGainValue(ValueScale::kIdentity, 0.25f), 0.25f);
  EXPECT_EQ(KeyframeValueToLinear(ValueScale::kIdentity, -6.0f), -6.0f);
  EXPECT_EQ(ParseValueScale("dB"), ValueScale::kDecibel);
  EXPECT_EQ(ParseValueScale("identity"), ValueScale::kIdentity);
  // The names are matched with their case, and an unknown one gives no value rather than a
  // default.
  EXPECT_EQ(ParseValueScale("DB"), std::nullopt);
}

TEST(LocatorTest, FileUrlsAreStrippedAndDecodedOtherTextStays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:///Volumes/A/x.wav", "/Volumes/A/x.wav"},
      {"file://localhost/Volumes/My%20Disk/x.wav", "/Volumes/My Disk/x.wav"},
      {"file://localhostess/x.wav", "localhostess/x.wav"},
      {"file:///a%2", "/a%2"},
      {"file:///a%zz%41", "/a%zzA"},
      {"File:///x.wav", "File:///x.wav"},
      {"C:\\Media\\x.wav", "C:\\Media\\x.wav"},
      {"", ""},
  };
  for (const auto& [locator, resolved] : cases) EXPECT_EQ(ResolveLocatorText(locator), resolved) << locator;

  ReferenceHost host(Ignore);
  ImportSessionModel model;
  // The map is looked up with the locator as the plug-in passes it, before any stripping. A listed
  // locator gives its mapped path, and an unlisted one falls back to the text rule above.
  model.locators["file:///Volumes/A/x.wav"] = "/data/x.wav";
  ImportSessionObject* session = host.MakeImportSession(model);
  EXPECT_EQ(std::u16string(session->ResolveFileLocator(u"file:///Volumes/A/x.wav")->GetText()), u"/data/x.wav");
  EXPECT_EQ(std::u16string(session->ResolveFileLocator(u"file:///Volumes/B/y.wav")->GetText()), u"/Volumes/B/y.wav");
}

TEST(ExportObjectsTest, AbsentItemsAnswerNullAndIndexesGiveStableObjects) {
  ExportSessionModel model;
  model.name = std::nullopt;
  // The empty entry comes first so that position and ID differ: the file with ID 3 is found at
  // index 1.
  model.sourceFiles = {std::nullopt, SourceFileModel{3, std::string("/m/a.wav"), 10, std::nullopt}};
  TrackModel track;
  track.trackComponent = std::nullopt;
  ComponentModel gain;
  // The first parameter has keyframes but no value, the second a value but no name or keyframes,
  // so every absent part can be asked for next to a present one.
  gain.parameters = {ParameterModel{std::string("volume"), std::nullopt, std::vector<KeyframeModel>{{-6.0f, 100}}},
                     ParameterModel{std::nullopt, 0.5f, std::nullopt}};
  ClipModel clip;
  clip.gainComponent = gain;
  clip.fadeIn = FadeModel{0, 10};
  track.clips = {clip, std::nullopt};
  model.tracks = {track, std::nullopt};

  ReferenceHost host(Ignore);
  ExportSessionObject* s = host.MakeExportSession(model);
  EXPECT_EQ(s->GetName(), nullptr);
  EXPECT_EQ(s->GetSourceFile(0), nullptr);
  EXPECT_EQ(s->GetSourceFile(1)->GetID(), 3);
  // An index past the end, like -1 below, gets the same null as an entry that exists but is empty.
  EXPECT_EQ(s->GetSourceFile(2), nullptr);
  EXPECT_EQ(s->GetTrack(-1), nullptr);
  EXPECT_EQ(s->GetTrack(1), nullptr);
  vesp::ExportTrack* t = s->GetTrack(0);
  // Asking twice must give the same object, since a plug-in may keep the pointer while it asks
  // again.
  EXPECT_EQ(t, s->GetTrack(0));
  EXPECT_EQ(t->GetTrackComponent(), nullptr);
  EXPECT_EQ(t->GetPanner(), nullptr);
  EXPECT_EQ(t->GetClipCount(), 2);
  EXPECT_EQ(t->GetClip(1), nullptr);
  vesp::ExportClip* c = t->GetClip(0);
  EXPECT_EQ(c->GetFadeOut(), nullptr);
  EXPECT_EQ(c->GetFadeIn()->GetEndTime(), 10);
  vesp::ExportComponent* g = c->GetGainComponent();
  float value = 42.0f;
  EXPECT_FALSE(g->GetParameterValue(0, &value));
  // The 42 put in beforehand is still there: a parameter without a value answers false and leaves
  // the caller's variable alone.
  EXPECT_EQ(value, 42.0f);
  EXPECT_TRUE(g->GetParameterValue(1, &value));
  EXPECT_EQ(value, 0.5f);
  EXPECT_FALSE(g->GetParameterValue(2, &value));
  EXPECT_EQ(g->GetParameterName(1), nullptr);
  EXPECT_EQ(g->GetComponentID(), nullptr);
  EXPECT_EQ(g->GetKeyframes(1), nullptr);
  vesp::ExportKeyframes* k = g->GetKeyframes(0);
  std::int64_t position = 0;
  ASSERT_TRUE(k->GetKeyframe(0, &value, &position));
  EXPECT_EQ(value, -6.0f);
  EXPECT_EQ(position, 100);
  EXPECT_FALSE(k->GetKeyframe(1, &value, &position));
  // Texts are fresh host objects per call, each at its base count.
  vesp::String* a = t->GetName();
  vesp::String* b = t->GetName();
  EXPECT_NE(a, b);
  // The track's name was not set, and its default is an empty text, so the answer is an object of
  // length 0. The session name, explicitly absent, gave null.
  EXPECT_EQ(a->GetLength(), 0);
  // No host.Call was made here, so the audit is taken by hand. It is clean although nothing above
  // was released: the getters hand out objects without adding a reference the caller must drop.
  EXPECT_TRUE(host.context().TakeAudit(0, nullptr).Clean());
}

TEST(ImportObjectsTest, RefusedCreationsAndMissingPartsAnswerNull) {
  ImportSessionModel model;
  // Media assets and clips are refused by ID, tracks by the number of the call.
  model.refuse.mediaAssetIds = {2001};
  model.refuse.trackCalls = {2};
  model.refuse.clipIds = {2002};
  model.trackParts.pannerKeyframes = false;
  model.trackParts.fader = false;
  model.clipParts.fadeOut = false;
  model.clipParts.gainKeyframes = false;
  ReferenceHost host(Ignore);
  ImportSessionObject* s = host.MakeImportSession(model);

  EXPECT_NE(s->CreateMediaAsset(2000), nullptr);
  EXPECT_EQ(s->CreateMediaAsset(2001), nullptr);
  vesp::ImportTrack* first = s->CreateTrack(1000);
  EXPECT_EQ(s->CreateTrack(1001), nullptr);  // the second call
  // ID 1000 is used again and succeeds because this is the third call. It makes a second track
  // rather than returning the first, so the host does not merge equal IDs.
  vesp::ImportTrack* again = s->CreateTrack(1000);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(first, again);
  // Refused creations leave no trace: three calls, two tracks. The clip count further down follows
  // the same rule, with 2001 and 2003 kept.
  EXPECT_EQ(s->tracks.size(), 2u);

  vesp::ImportComponent* panner = first->GetPanner();
  ASSERT_NE(panner, nullptr);
  EXPECT_EQ(panner, first->GetPanner());
  // A switched-off part is missing on its own: the panner exists, just its keyframes are null. The
  // clip's gain component behaves alike.
  EXPECT_EQ(panner->GetKeyframes(0), nullptr);
  EXPECT_EQ(first->GetTrackComponent(), nullptr);
  EXPECT_NE(first->CreateClip(2001), nullptr);
  EXPECT_EQ(first->CreateClip(2002), nullptr);
  vesp::ImportClip* clip = first->CreateClip(2003);
  EXPECT_NE(clip->CreateFadeIn(), nullptr);
  EXPECT_EQ(clip->CreateFadeOut(), nullptr);
  EXPECT_EQ(clip->GetGainComponent()->GetKeyframes(0), nullptr);
  EXPECT_EQ(s->tracks[0]->clips.size(), 2u);

  ImportSessionModel none;
  none.refuse.allTracks = true;
  none.assetFolder = std::nullopt;
  ImportSessionObject* s2 = host.MakeImportSession(none);
  EXPECT_EQ(s2->CreateTrack(1000), nullptr);
  EXPECT_EQ(s2->GetAssetFolder(), nullptr);
}

TEST(BuildersTest, FixturesFollowTheHostsConventionsAndTheirSourcesAreWritten) {
  TempDir dir;
  ExportSessionModel model;
  model.sourceFiles = {MadeSource(1, dir.File("a.wav"), "wav", 100), MadeSource(2, dir.File("b.aif"), "aif", 100, 2, 24)};
  ClipModel clip = Clip(11, 2, 500, 80, 10, "take");
  clip.gainComponent = ClipGain(0.5f, {{-6.0f, 20}});
  TrackModel track = AudioTrack("Music", {clip}, 2);
  track.panner = Panner(-40.0f, {{0.7f, 500}});
  model.tracks = {track};
  // Building the model writes nothing to disk; this call makes the source files, so it must come
  // before their sizes are read.
  PrepareSourceFiles(model);
  // A 44-byte WAVE header and 100 frames of one 16-bit channel, 200 bytes. The AIFF has 54 bytes
  // before its sound data and 100 frames x 2 channels x 3 bytes, 600.
  EXPECT_EQ(std::filesystem::file_size(FsPath(dir.File("a.wav"))), 44u + 200u);
  EXPECT_EQ(std::filesystem::file_size(FsPath(dir.File("b.aif"))), 54u + 600u);

  ReferenceHost host(Ignore);
  ExportSessionObject* s = host.MakeExportSession(model);
  EXPECT_EQ(s->GetSourceFile(0)->GetSampleCount(), 100);
  EXPECT_EQ(s->GetSourceFile(1)->GetSampleCount(), 200);  // frames x channels for AIFF
  vesp::ExportTrack* t = s->GetTrack(0);
  EXPECT_EQ(t->GetChannelCount(), 2);
  EXPECT_EQ(std::u16string(t->GetPanner()->GetComponentID()->GetText()), u"Soundloom.StereoPanner");
  EXPECT_EQ(std::u16string(t->GetPanner()->GetParameterName(0)->GetText()), u"Pan");
  // The test sets no track component, so this one parameter comes from AudioTrack.
  EXPECT_EQ(t->GetTrackComponent()->GetParameterCount(), 1);
  vesp::ExportClip* c = t->GetClip(0);
  EXPECT_EQ(c->GetStart(), 500);
  EXPECT_EQ(c->GetInPoint(), 10);
  vesp::ExportComponent* gain = c->GetGainComponent();
  EXPECT_EQ(std::u16string(gain->GetParameterName(0)->GetText()), u"volume");
  // ClipGain spreads its arguments over two parameters: index 0, "volume", carries the keyframes,
  // and index 1, "static gain", has none, which is why its keyframes are null.
  EXPECT_EQ(std::u16string(gain->GetParameterName(1)->GetText()), u"static gain");
  EXPECT_EQ(gain->GetKeyframes(0)->GetCount(), 1);
  EXPECT_EQ(gain->GetKeyframes(1), nullptr);
}

}  // namespace
