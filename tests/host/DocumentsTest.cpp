// The three session documents: reading them, refusing malformed ones, and the result written
// after a run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "refhost/Documents.h"
#include "refhost/HostPaths.h"
#include "support/TempDir.h"

namespace {

using namespace refhost;
using nlohmann::json;

// Parses session documents held as text and compares the models that come out, field by field,
// then drives whole runs and checks the result document. The text below feeds the first test
// alone, so a change to one of its values needs the matching expectation changed too. The refusal
// test hands broken texts to the same two parsers and looks for the place of the fault in the
// exception. The run tests pass a function in the plug-in's place: FakeImport for an import, a
// lambda for an export. The JSON that ResultDocument writes is parsed again before it is compared.
const char* kExportText = R"({
  "format": "refhost-export/1",
  "path": "out/mix.omf",
  "session": {
    "name": "Mix", "sampleRate": 44100, "bitDepth": 24,
    "timeFormat": { "timeFormat": 3, "frameRate": 30, "ntsc": true, "dropFrame": true, "extra": 5 },
    "startOffset": -48000, "embedMedia": true, "messageList": false, "keyframeValueScale": "identity",
    "progress": { "stopFromCall": 4, "answers": null },
    "sourceFiles": [
      { "id": 7, "path": "media/dlg.wav", "sampleCount": 96000,
        "make": { "format": "wav", "bits": 16, "channels": 1, "frames": 96000, "chunksBeforeFmt": ["LIST"],
                  "blockAlign": 3 } },
      null
    ],
    "tracks": [
      { "kind": 1, "name": "Dlg", "channelCount": 2, "automationMode": 1,
        "trackComponent": { "parameters": [ { "name": "volume", "value": 1.0 } ] },
        "panner": { "componentId": "Soundloom.StereoPanner", "displayName": "StereoPanner",
                    "parameters": [ { "name": "Pan", "value": -40, "keyframes": [ { "value": 0.7, "position": 9 } ] } ] },
        "clips": [
          { "id": 11, "fileId": 7, "inPoint": 5, "duration": 48000, "start": 6000000000, "name": "take 1",
            "fadeIn": { "startTime": 0, "endTime": 1000 },
            "gainComponent": { "parameters": [ { "name": "volume", "keyframes": [] }, { "value": 0.5 } ] } },
          null
        ] },
      null
    ]
  }
})";

// The document mixes given, absent, null and empty values, because the model has to tell them
// apart. The temporary folder is the base for relative paths and differs from run to run, so the
// expected paths are built with ResolveAgainst rather than written out.
TEST(DocumentsTest, ExportDocumentGivesEveryValueAndResolvesRelativePaths) {
  TempDir dir;
  ExportDocument doc = ParseExportDocument(kExportText, dir.path());
  EXPECT_EQ(doc.path, ResolveAgainst(dir.path(), "out/mix.omf"));
  const ExportSessionModel& s = doc.session;
  EXPECT_EQ(s.name, "Mix");
  EXPECT_EQ(s.sampleRate, 44100);
  EXPECT_EQ(s.bitDepth, 24);
  EXPECT_EQ(s.timeFormat.timeFormat, 3);
  EXPECT_EQ(s.timeFormat.frameRate, 30);
  EXPECT_TRUE(s.timeFormat.ntsc && s.timeFormat.dropFrame);
  EXPECT_EQ(s.timeFormat.extra, 5);
  EXPECT_EQ(s.startOffset, -48000);
  EXPECT_TRUE(s.embedMedia);
  EXPECT_FALSE(s.messageList);
  EXPECT_EQ(s.keyframeValueScale, ValueScale::kIdentity);
  EXPECT_EQ(s.progress.stopFromCall, 4);
  // A null in the document leaves the optional unset, just as if the key were absent.
  EXPECT_FALSE(s.progress.answers);
  // A null entry keeps its place in the list as an empty pointer, so two entries come out and not
  // one. The size is asserted because the lines below index into the list.
  ASSERT_EQ(s.sourceFiles.size(), 2u);
  EXPECT_FALSE(s.sourceFiles[1]);
  const SourceFileModel& f = *s.sourceFiles[0];
  EXPECT_EQ(f.path, ResolveAgainst(dir.path(), "media/dlg.wav"));
  EXPECT_EQ(f.make->chunksBeforeFmt, std::vector<std::string>{"LIST"});
  EXPECT_EQ(f.make->blockAlign, 3);
  ASSERT_EQ(s.tracks.size(), 2u);
  EXPECT_FALSE(s.tracks[1]);
  const TrackModel& t = *s.tracks[0];
  EXPECT_EQ(t.channelCount, 2);
  EXPECT_EQ(t.panner->parameters[0].value, -40.0f);
  // The keyframes are an optional list, and at() throws on an empty one where operator[] would
  // read past its end.
  EXPECT_EQ(t.panner->parameters[0].keyframes->at(0).position, 9);
  ASSERT_EQ(t.clips.size(), 2u);
  EXPECT_FALSE(t.clips[1]);
  const ClipModel& c = *t.clips[0];
  // 6000000000 is more than 32 bits hold, so this fails if the start is narrowed anywhere between
  // the text and the model.
  EXPECT_EQ(c.start, 6000000000);
  // The clip names no cross-fade, and the absent id reads as -1. Neither 0 nor an unset optional
  // stands for it.
  EXPECT_EQ(c.crossFadeHeadClipId, -1);
  EXPECT_FALSE(c.fadeOut);
  const ComponentModel& g = *c.gainComponent;
  EXPECT_FALSE(g.componentId);
  // The first gain parameter has a name and an empty keyframe list but no value; the second has a
  // value alone. An empty list stays distinct from an absent one: the first is set and empty, the
  // second is unset.
  EXPECT_FALSE(g.parameters[0].value);
  EXPECT_TRUE(g.parameters[0].keyframes && g.parameters[0].keyframes->empty());
  EXPECT_FALSE(g.parameters[1].name);
  EXPECT_FALSE(g.parameters[1].keyframes);
}

// Paths given in absolute form come through unchanged although a base folder is passed, while the
// relative asset folder is resolved against that base.
TEST(DocumentsTest, ImportDocumentGivesEveryValue) {
  const char* text = R"({
    "format": "refhost-import/1", "path": "/in/show.omf",
    "importSession": {
      "assetFolder": "assets", "messageList": false, "gainValueScale": "identity",
      "locators": { "file:///Volumes/A/x.wav": "/data/x.wav" },
      "progress": { "stopFromCall": null, "answers": [1, 0] },
      "refuse": { "mediaAssetIds": [2001], "trackCalls": [2, 3], "allTracks": false, "clipIds": [2005] },
      "trackParts": { "panner": false, "pannerKeyframes": true, "fader": true },
      "clipParts": { "fadeIn": true, "fadeOut": false, "gainComponent": true, "gainKeyframes": false } } })";
  ImportDocument doc = ParseImportDocument(text, "/base");
  EXPECT_EQ(doc.path, "/in/show.omf");
  const ImportSessionModel& s = doc.session;
  EXPECT_EQ(s.assetFolder, ResolveAgainst("/base", "assets"));
  EXPECT_FALSE(s.messageList);
  EXPECT_EQ(s.gainValueScale, ValueScale::kIdentity);
  EXPECT_EQ(s.locators.at("file:///Volumes/A/x.wav"), "/data/x.wav");
  // The parentheses around the vector are needed: without them the preprocessor splits the macro's
  // arguments at the comma inside the braces. The one-element list further down has no comma and
  // does without.
  EXPECT_EQ(s.progress.answers, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(s.refuse.trackCalls, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(s.refuse.clipIds, std::vector<std::int32_t>{2005});
  EXPECT_FALSE(s.trackParts.panner);
  EXPECT_FALSE(s.clipParts.fadeOut);
  EXPECT_FALSE(s.clipParts.gainKeyframes);
  EXPECT_TRUE(s.clipParts.gainComponent);
  // Without an asset folder the host answers null.
  EXPECT_FALSE(ParseImportDocument(R"({"format": "refhost-import/1", "path": "a.omf"})", "").session.assetFolder);
}

// Each text has one fault, and the expected reason is a part of the message, mostly beginning with
// the path to the faulty value. List positions in that path count from 0 and include null entries,
// so a fault in the second source after a null is reported at sourceFiles[1].
TEST(DocumentsTest, MalformedDocumentsAreRefusedWithThePlaceOfTheFault) {
  // Left open after the session key: a case appends the session value and the brace that closes
  // the document, as in head + "[]}".
  const std::string head = R"({"format": "refhost-export/1", "path": "a.omf", "session": )";
  // The import flag picks the parser, since each of the two accepts its own format string and
  // refuses the other's.
  struct Case {
    bool import;
    std::string text;
    std::string reason;
  };
  // The numeric cases sit just outside a type: 4294967296 is 2^32 and 18446744073709551615 is 2^64
  // - 1, too large for a signed 64-bit value. The rate of 2147483647 Hz at 24 bits needs at least
  // 6442450941 bytes a second, past 32 bits. In that case the rate stands in the session and not
  // in the source, so the session's rate must be applied before the source is judged.
  const std::vector<Case> cases = {
      {false, "{\"format\": ", "not valid JSON"},
      {false, "[1, 2]", "not a JSON object"},
      {false, R"({"format": "refhost-import/1", "path": "a.omf"})", "format: expected \"refhost-export/1\""},
      {false, R"({"path": "a.omf", "session": {}})", "found none"},
      {false, R"({"format": "refhost-export/1", "session": {}})", "path:"},
      {false, R"({"format": "refhost-export/1", "path": "a.omf"})", "session: missing"},
      {false, head + "[]}", "session: expected an object"},
      {false, head + R"({"sampleRate": "48000"}})", "session.sampleRate: expected an integer"},
      {false, head + R"({"sampleRate": 48000.5}})", "session.sampleRate: expected an integer"},
      {false, head + R"({"bitDepth": 4294967296}})", "session.bitDepth: does not fit 32 bits"},
      {false, head + R"({"startOffset": 18446744073709551615}})", "session.startOffset: does not fit 64 bits"},
      {false, head + R"({"embedMedia": 1}})", "session.embedMedia: expected true or false"},
      {false, head + R"({"keyframeValueScale": "linear"}})", "session.keyframeValueScale"},
      {false, head + R"({"progress": {"answers": 1}}})", "session.progress.answers: expected an array"},
      {false, head + R"({"sourceFiles": [{"make": 3}]}})", "session.sourceFiles[0].make: expected an object"},
      // Sources the synthesiser cannot make: a byte rate past 32 bits, samples past a 32-bit chunk.
      {false, head + R"({"sourceFiles": [null, {"make": {"format": "wav", "channels": 2, "sampleRate": 2147483647}}]}})",
       "session.sourceFiles[1].make: a rate of 2147483647 Hz"},
      {false, head + R"({"sampleRate": 2147483647, "sourceFiles": [{"make": {"format": "wav", "bits": 24}}]}})",
       "session.sourceFiles[0].make: a rate of 2147483647 Hz"},
      {false, head + R"({"sourceFiles": [{"make": {"format": "aif", "frames": 1000000000000}}]}})",
       "session.sourceFiles[0].make: 1000000000000 frames are more than a 32-bit chunk holds"},
      {false, head + R"({"sourceFiles": [{"make": {"bits": 12}}]}})", "session.sourceFiles[0].make: cannot synthesise 12-bit"},
      {false, head + R"({"tracks": [{"clips": [null, {"fadeIn": {"endTime": "x"}}]}]}})",
       "session.tracks[0].clips[1].fadeIn.endTime: expected an integer"},
      {false, head + R"({"tracks": [{"panner": {"parameters": [{"keyframes": [{"value": "x"}]}]}}]}})",
       "session.tracks[0].panner.parameters[0].keyframes[0].value: expected a number"},
      {false, head + R"({"tracks": [{"name": 5}]}})", "session.tracks[0].name: expected a text"},
      {true, R"({"format": "refhost-import/1", "path": "a.omf", "importSession": {"refuse": {"clipIds": ["a"]}}})",
       "importSession.refuse.clipIds[0]: expected an integer"},
      {true, R"({"format": "refhost-import/1", "path": "a.omf", "importSession": {"locators": {"x": 1}}})",
       "importSession.locators.x: expected a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only DocumentError is caught. An exception of another type, such as one from the JSON
    // library, leaves the loop and fails the test, which shows that the parser let it through.
    try {
      if (c.import)
        ParseImportDocument(c.text, "");
      else
        ParseExportDocument(c.text, "");
      // Reached only when the parser returned normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const DocumentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Plays the plug-in's part of an import with a little of everything the host records.
int FakeImport(std::uint32_t selector, vesp::Object* object) {
  // The selector decides what the object is, so each cast holds only under its own selector. This
  // block does not return; it runs on to the check below, which answers 0 for selector 0 as well.
  if (selector == 0) {
    auto* r = static_cast<vesp::Registrar*>(object);
    const char16_t* ext[] = {u"omf"};
    r->SetOption(1, 0);
    r->SetIdentity("0123", u"Name");
    r->AddFileTypeA(u"OMF", ext, 1);
    r->AddFileTypeB(u"OMF", ext, 1);
  }
  if (selector != 4) return 0;
  auto* s = static_cast<vesp::ImportSession*>(object);
  vesp::MessageList* list = s->GetMessageList();
  list->AddError(3001);
  list->AddWarningText(u"caf\u00E9");
  // The first report goes past its total, 125 of 100, and the result shows it unclamped. It passes
  // a message number without a text and the next one a text without a number, so both forms are
  // recorded. The answers are ignored here, and the import goes on after the host has said stop.
  s->ReportProgress(125, 100, 3402, nullptr);
  s->ReportProgress(100, 100, 0, u"x");
  s->SetDescription(u"OMFI 2");
  s->SetSampleRate(48000);
  s->SetTimeFormatState(4, 30, true, true, 12);
  s->SetStartOffset(172800000);
  s->CreateMediaAsset(2000)->SetPath(u"/a/551.aif");
  vesp::ImportTrack* t = s->CreateTrack(1000);
  t->SetName(u"Dialog");
  // Set twice on purpose: the result lists both calls in order, where a recorder that kept only
  // the last value would show a single 1.
  t->SetAutomationMode(0);
  t->SetAutomationMode(1);
  t->SetEnvelopeRange(-15, 0);
  vesp::ImportComponent* pan = t->GetPanner();
  pan->SetComponentID(u"Soundloom.StereoPanner");
  // Name, value and keyframes are given in separate calls with index 0 and end up in one parameter
  // entry of the result.
  pan->SetParameterName(0, u"Pan");
  pan->SetParameterValue(0, 20.0f);
  pan->GetKeyframes(0)->AddKeyframe(0.25f, 800, 0, 0);
  // The result document lists this component under "fader".
  t->GetTrackComponent()->SetParameterValue(0, 1.0f);
  // SetStart is never called on this clip, which is what makes its start null in the result.
  vesp::ImportClip* c = t->CreateClip(2001);
  c->SetMediaAssetID(2000);
  c->SetDuration(5500);
  vesp::ImportFade* f = c->CreateFadeIn();
  f->SetStartTime(0);
  f->SetEndTime(200);
  f->SetFadeType(19);
  c->SetCrossFadeTailClipID(2002);  // names no clip of the track: a host check
  vesp::ImportComponent* gain = c->GetGainComponent();
  // Index 1 is set before index 0 to show that the result keeps the order of the calls and does
  // not sort by index.
  gain->SetParameterValue(1, 0.5f);
  gain->SetParameterValue(0, 1.0f);
  gain->GetKeyframes(0)->AddKeyframe(-6.0f, 10, 0, 0);
  s->CompleteImport(true, -3.0);
  return 0;
}

// Follows the calls of FakeImport through to the JSON. A value added to or removed from that
// function has to be matched here, since most objects are compared whole and an extra key fails as
// much as a missing one.
TEST(DocumentsTest, ImportResultRecordsEveryValueTheHostWasGiven) {
  TempDir dir;
  ImportDocument doc = ParseImportDocument(
      R"({"format": "refhost-import/1", "path": "show.omf", "importSession": {"progress": {"stopFromCall": 2}}})",
      dir.path());
  RunOutcome outcome = RunImportDocument(doc, FakeImport);
  json r = json::parse(ResultDocument(outcome));
  EXPECT_EQ(r["format"], "refhost-result/1");
  // The selectors do not run in numeric order: 4, the import, comes before 2, which ends the run.
  EXPECT_EQ(r["calls"], json::parse(R"([{"selector":0,"result":0},{"selector":1,"result":0},
      {"selector":3,"result":0},{"selector":4,"result":0},{"selector":2,"result":0}])"));
  EXPECT_EQ(r["registrar"], json::parse(R"({"options":[[1,0]],"identity":{"guid":"0123","name":"Name"},
      "fileTypesA":[{"name":"OMF","extensions":["omf"]}],"fileTypesB":[{"name":"OMF","extensions":["omf"]}]})"));
  EXPECT_EQ(r["sessionOpens"], json::array({doc.path}));
  EXPECT_EQ(r["messages"], json::parse(R"([{"op":"AddError","number":3001},{"op":"AddWarningText","text":"caf\u00e9"}])"));
  // With stopFromCall at 2 the first report is answered 1 and the second 0, so the count starts
  // from 1 and includes the call it names.
  EXPECT_EQ(r["progress"], json::parse(R"([{"percent":125,"total":100,"messageNumber":3402,"text":null,"answer":1},
      {"percent":100,"total":100,"messageNumber":0,"text":"x","answer":0}])"));
  const json& im = r["import"];
  EXPECT_EQ(im["description"], "OMFI 2");
  // The import object is const here, and operator[] on a const object requires the key to exist. A
  // value the plug-in never set must therefore be written as null, not left out.
  EXPECT_EQ(im["channelMode"], nullptr);
  EXPECT_EQ(im["timeFormatState"], json::parse(R"({"timeFormat":4,"frameRate":30,"ntsc":true,"dropFrame":true,"extra":12})"));
  EXPECT_EQ(im["startOffset"], 172800000);
  EXPECT_EQ(im["completeImport"], json::parse(R"({"ok":true,"value":-3.0})"));
  EXPECT_EQ(im["mediaAssets"], json::parse(R"([{"id":2000,"path":"/a/551.aif"}])"));
  const json& t = im["tracks"][0];
  EXPECT_EQ(t["automationModes"], json::parse("[0,1]"));
  EXPECT_EQ(t["envelopeRange"], json::parse("[-15.0,0.0]"));
  EXPECT_EQ(t["panner"], json::parse(R"({"componentId":"Soundloom.StereoPanner","displayName":null,
      "parameters":[{"index":0,"name":"Pan","value":20.0,"keyframes":[{"value":0.25,"position":800,"a":0,"b":0}]}]})"));
  // Unlike the clip's unset fields, a parameter's unset name and keyframes are left out of its
  // entry altogether.
  EXPECT_EQ(t["fader"]["parameters"], json::parse(R"([{"index":0,"value":1.0}])"));
  const json& c = t["clips"][0];
  EXPECT_EQ(c["id"], 2001);
  EXPECT_EQ(c["start"], nullptr);
  EXPECT_EQ(c["fadeIn"], json::parse(R"({"startTime":0,"endTime":200,"fadeType":19,"curveParameter":null,"curveOption":null})"));
  EXPECT_EQ(c["fadeOut"], nullptr);
  EXPECT_EQ(c["crossFadeTailClipId"], 2002);
  // Gain keyframes stand beside the parameters, although they were fetched with index 0; the
  // panner's stand inside their parameter.
  EXPECT_EQ(c["gainComponent"], json::parse(R"({"parameters":[{"index":1,"value":0.5},{"index":0,"value":1.0}],
      "keyframes":[{"value":-6.0,"position":10,"a":0,"b":0}]})"));
  // FakeImport takes no reference of its own and releases none, so pointers from the getters must
  // not be counted as holds.
  EXPECT_EQ(r["refcounts"], json::parse(R"({"held":[],"leaked":[],"overReleased":[]})"));
  ASSERT_EQ(r["hostChecks"].size(), 1u);
  EXPECT_NE(r["hostChecks"][0].get<std::string>().find("clip 2002"), std::string::npos);
  // Asked with contains, because operator[] on the non-const r would insert the missing key as
  // null.
  EXPECT_FALSE(r.contains("export"));
  std::vector<std::string> journal = r["journal"];
  EXPECT_NE(std::find(journal.begin(), journal.end(), "importSession.SetSampleRate(48000)"), journal.end());
}

// The lambda stands for a plug-in that writes its file and removes one of two sources. The host
// has to find both effects on disk, as no call reports them.
TEST(DocumentsTest, ExportRunMakesSourcesAndReportsTheWrittenFileAndDeletedSources) {
  TempDir dir;
  const char* text = R"({"format": "refhost-export/1", "path": "out.omf", "session": {
      "sourceFiles": [ { "id": 1, "path": "media/a.wav", "sampleCount": 10,
                         "make": { "format": "wav", "bits": 16, "channels": 1, "frames": 10 } },
                       { "id": 2, "path": "media/b.aif", "sampleCount": 20,
                         "make": { "format": "aif", "bits": 24, "channels": 2, "frames": 10 } } ] } })";
  ExportDocument doc = ParseExportDocument(text, dir.path());
  // Copied before the run, already resolved by the parser. The lambda and the expected result then
  // use the same path.
  std::string deleted = *doc.session.sourceFiles[1]->path;
  bool sawSources = false;
  RunOutcome outcome = RunExportDocument(doc, [&](std::uint32_t selector, vesp::Object* object) {
    if (selector != 5) return 0;
    auto* s = static_cast<vesp::ExportSession*>(object);
    vesp::MessageList* list = s->GetMessageList();
    list->AddRef();  // the dispatcher's hold, kept until the next call
    list->AddWarning(3508);
    // Checked while the export call runs and before the removal below, so it shows that the
    // sources were made ahead of selector 5.
    sawSources = PathExists(*doc.session.sourceFiles[0]->path) && PathExists(deleted);
    // Any content will do: the three letters are no real OMF file, yet the result reports the file
    // as written.
    WriteTextFile(doc.path, "OMF");
    std::filesystem::remove(FsPath(deleted));
    return 0;
  });
  EXPECT_TRUE(sawSources);
  ASSERT_TRUE(outcome.Succeeded());
  json r = json::parse(ResultDocument(outcome));
  // The inner braces around deleted make a one-element array; without them the value would be a
  // plain string and the comparison would fail.
  EXPECT_EQ(r["export"], json({{"omfWritten", true}, {"deletedSourceFiles", {deleted}}}));
  EXPECT_EQ(r["messages"], json::parse(R"([{"op":"AddWarning","number":3508}])"));
  // The hold after selector 5 is the expected one; the fake never lets it go, so it shows as a
  // leak after the next call.
  EXPECT_EQ(r["refcounts"]["held"], json::parse(R"([{"object":"exportSession.messageList","extra":1,"afterSelector":5}])"));
  EXPECT_EQ(r["refcounts"]["leaked"][0]["afterSelector"], 2);
  EXPECT_FALSE(r.contains("import"));
}

}  // namespace
