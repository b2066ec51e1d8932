/*
 * Track lists are built in memory, turned into a host session and compared with what the reference
 * host recorded. Lists makes and owns the input, while Import holds the host, its session and the
 * log. A test fills Lists, calls Build once and then reads tracks, clips, assets and messages from
 * the session. Refusals and locator mappings have to be in the model before Import is constructed,
 * because the session is made there. The path rules are also tested on their own, without a host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "plugin/AssetPaths.h"
#include "plugin/ImportHostSession.h"
#include "refhost/ReferenceHost.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

using refhost::MessageRecord;

// The defaults describe a clip of 1000 at position 0 with unity gain and no fades, so a test names
// just the fields it varies. Designated initializers must follow declaration order, so moving a
// field here breaks the tests that set it.
struct EventSpec {
  const char* media = "551-1-1";
  std::int32_t editPoint = 0, length = 1000, rampUp = 0, rampUpHalf = 0, rampDown = 0, rampDownHalf = 0;
  std::int32_t datasetOffset = 0;
  float clipGain = 1.0f;
  std::vector<varyValues> gain = {};
  std::vector<varyValues> pan = {};
  const char* locator = "";
};

// Owns a list of track lists as the import's destination would hand it over.
class Lists {
 public:
  // Only what the nodes point at is deleted. The nodes stay in place during the walk, so the next
  // pointer can still be read after its item is gone.
  ~Lists() {
    for (auto* l = lists.head; l; l = l->next) {
      for (auto* t = l->item->head; t; t = t->next) delete t->item;
      delete l->item;
    }
  }
  // The list lives on the heap, so the returned reference stays good when further lists are added.
  CTList<CKvOmfTrack*>& NewList() {
    auto* list = new CTList<CKvOmfTrack*>;
    lists.AddTail(list);
    return *list;
  }
  CKvOmfTrack& AddTrack(CTList<CKvOmfTrack*>& list, const char* name, std::vector<EventSpec> events, float pan = 0.5f) {
    CKvOmfTrack* track = CKvOmfTrack::Create();
    std::strcpy(track->szTrackName, name);
    // The track's pan is fixed point with 1.0 stored as 2^29, so the default 0.5 becomes
    // 268435456.
    track->nPanNum = static_cast<std::int32_t>(pan * 536870912.0f);
    for (const EventSpec& s : events) {
      auto* event = new CKvOmfEvent;
      eventRecord& r = event->record;
      CopyRecordText(r.szMediaFileName, s.media, "szMediaFileName");
      // The full path is derived from the media name: "551-1-1" becomes "/assets/551-1-1.aif",
      // which lies in the asset folder that Build hands over.
      CopyRecordText(r.szFullPath, ("/assets/" + std::string(s.media) + ".aif").c_str(), "szFullPath");
      CopyRecordText(r.szMediaLocator, s.locator, "szMediaLocator");
      CopyRecordText(r.szClipName, ("clip at " + std::to_string(s.editPoint)).c_str(), "szClipName");
      r.nEditPoint = s.editPoint;
      r.nLength = s.length;
      r.nRampUpLength = s.rampUp;
      r.nRampUpHalfLength = s.rampUpHalf;
      r.nRampDownLength = s.rampDown;
      r.nRampDownHalfLength = s.rampDownHalf;
      r.nDatasetOffset = s.datasetOffset;
      r.fClipGain = s.clipGain;
      for (const varyValues& v : s.gain) r.gainList.AddTail(v);
      for (const varyValues& v : s.pan) r.panList.AddTail(v);
      track->eventList.AddTail(event);
    }
    list.AddTail(track);
    return *track;
  }
  CTList<CTList<CKvOmfTrack*>*> lists;
};

// The entry point given to the host does nothing, because these tests call BuildHostSession
// directly. The log is declared before the host, so it is constructed first and destroyed last.
struct Import {
  explicit Import(refhost::ImportSessionModel spec = {}) : host([](std::uint32_t, vesp::Object*) { return 0; }) {
    session = host.MakeImportSession(std::move(spec));
  }
  // The result is returned for the test to judge, while the reference audit is checked here on
  // every call, including builds that are meant to fail. The lists are only borrowed through a
  // pointer and must outlive the call.
  bool Build(const Lists& lists, std::int32_t mediaData = 1, std::int32_t stereo = 0) {
    ImportedTracks imported;
    imported.trackLists = &lists.lists;
    imported.mediaDataCount = mediaData;
    imported.stereoClipCount = stereo;
    imported.omfFolder = "/omf/";
    imported.assetFolder = "/assets/";
    bool ok = BuildHostSession(*session, session->GetMessageList(), imported);
    EXPECT_TRUE(host.context().TakeAudit(4, nullptr).Clean());
    return ok;
  }
  // Checked access turns a missing track or clip into an exception, which fails the test, instead
  // of a read out of bounds.
  const refhost::ImportClipObject& ClipOf(std::size_t track, std::size_t clip) { return *session->tracks.at(track)->clips.at(clip); }
  LogCapture log;
  refhost::ReferenceHost host;
  refhost::ImportSessionObject* session;
};

TEST(ImportHostSession, OneAssetPerMediaAndIdsOverTheImport) {
  Import im;
  Lists lists;
  auto& first = lists.NewList();
  lists.AddTrack(first, "Dlg", {{.media = "551-1-1"}, {.media = "551-1-1", .editPoint = 2000}});
  lists.AddTrack(first, "Fx", {{.media = "551-2-2"}});
  auto& second = lists.NewList();
  lists.AddTrack(second, "A", {{.media = "551-2-2"}});
  lists.AddTrack(second, "B/C", {{.media = "551-3-3"}});
  ASSERT_TRUE(im.Build(lists));
  // Five clips name three different media, and a media used again, even from another list, gets no
  // second asset.
  ASSERT_EQ(im.session->mediaAssets.size(), 3u);
  EXPECT_EQ(im.session->mediaAssets[0]->id, 2000);
  EXPECT_EQ(im.session->mediaAssets[0]->filePath, "/assets/551-1-1.aif");
  std::vector<std::int32_t> trackIds, clipIds, assetIds;
  for (auto* t : im.session->tracks) {
    trackIds.push_back(t->id);
    for (auto* c : t->clips) {
      clipIds.push_back(c->id);
      assetIds.push_back(*c->mediaAssetId);
    }
  }
  // Track ids start again at 1000 for each list, while clip and asset ids run on through the whole
  // import. The ranges overlap: 2001 is both the first clip and the second asset, so an id
  // identifies an object only within its kind.
  EXPECT_EQ(trackIds, (std::vector<std::int32_t>{1000, 1001, 1000, 1001}));
  EXPECT_EQ(clipIds, (std::vector<std::int32_t>{2001, 2002, 2003, 2004, 2005}));
  EXPECT_EQ(assetIds, (std::vector<std::int32_t>{2000, 2000, 2001, 2001, 2002}));
  // The slash in "B/C" is replaced by an underscore.
  EXPECT_EQ(im.session->tracks[3]->name, "B_C");
  // This is the fourth track of the session but the second of its list, and the number counts
  // within the list.
  EXPECT_EQ(im.session->tracks[3]->trackNumber, 2);
  EXPECT_EQ(im.session->tracks[0]->trackOption, 80);
  EXPECT_EQ(im.session->tracks[0]->channelCount, 1);
  EXPECT_EQ(im.session->completeImport, (std::pair<bool, double>{true, -3.0}));
  EXPECT_EQ(im.host.context().progress().back().percent, 100u);
}

TEST(ImportHostSession, LocatorsWithoutMediaData) {
  refhost::ImportSessionModel spec;
  // The host model itself resolves this one URL, which is where the fourth expected path comes
  // from.
  spec.locators["file://host/map.wav"] = "/mapped/map.wav";
  Import im(spec);
  Lists lists;
  // Each event needs its own media name, since events that share one would share an asset and
  // leave fewer than four paths to compare.
  lists.AddTrack(lists.NewList(), "T",
                 {{.media = "1", .locator = "file:///Volumes/A/a%20b.wav"},
                  {.media = "2", .locator = "C:\\media\\a.wav"},
                  {.media = "3", .locator = "FILE:///x.wav"},
                  {.media = "4", .locator = "file://host/map.wav"}});
  // A media count of 0 makes the paths come from the locators. The full paths that AddTrack also
  // fills in do not appear in the result.
  ASSERT_TRUE(im.Build(lists, 0));
  std::vector<std::string> paths;
  for (auto* a : im.session->mediaAssets) paths.push_back(*a->filePath);
  // A locator whose file is not where it says is looked for beside the OMF file.
  EXPECT_EQ(paths, (std::vector<std::string>{"/Volumes/A/a b.wav", "/omf/a.wav", "/omf/x.wav", "/mapped/map.wav"}));
}

TEST(ImportHostSession, AssetPathsNameTheFileTheUserHas) {
  TempDir dir;
  const std::string omfFolder = dir.path() + "/";
  // Only dialog.wav exists. take.wav is never written, so its rows show that the path beside the
  // OMF file is also the answer for a file that is not there.
  WriteWholeFile(omfFolder + "dialog.wav", "x");
  struct Case {
    std::string named, path;
  };
  // Colon, slash and backslash paths are each cut to their last part, which is appended directly
  // to the folder, so the folder must end in a separator. An empty name stays empty and does not
  // become the bare folder.
  for (const Case& c : {Case{"M-2:dialog.wav", omfFolder + "dialog.wav"},
                        Case{"Macintosh HD:Audio:dialog.wav", omfFolder + "dialog.wav"},
                        Case{omfFolder + "dialog.wav", omfFolder + "dialog.wav"},
                        Case{"/gone/elsewhere/take.wav", omfFolder + "take.wav"},
                        Case{"C:\\media\\take.wav", omfFolder + "take.wav"},
                        Case{"dialog.wav", omfFolder + "dialog.wav"},
                        Case{"/assets/551-1-1.aif", "/assets/551-1-1.aif"},  // converted, even when offline
                        Case{"", ""}})
    EXPECT_EQ(AssetPathOf(c.named, omfFolder, "/assets/"), c.path) << c.named;
}

TEST(ImportHostSession, ClipTimesFadesAndCrossFades) {
  Import im;
  Lists lists;
  lists.AddTrack(lists.NewList(), "T",
                 {{.editPoint = 1000, .length = 5000, .rampUp = 200, .rampDown = 300},
                  {.editPoint = 7000, .length = 4000, .rampDown = 480},
                  {.editPoint = 11480, .length = 1000, .rampUp = 480, .datasetOffset = 100}});
  ASSERT_TRUE(im.Build(lists));
  const auto& a = im.ClipOf(0, 0);
  // The ramps lie outside the edit point and length: the start is 1000 - 200 = 800 and the
  // duration is 200 + 5000 + 300 = 5500. Fade times count from the clip's own start, so the
  // fade-out begins at 5500 - 300 = 5200.
  EXPECT_EQ(a.start, 800);
  EXPECT_EQ(a.duration, 5500);
  EXPECT_EQ(a.fadeIn->record.startTime, 0);
  EXPECT_EQ(a.fadeIn->record.endTime, 200);
  EXPECT_EQ(a.fadeIn->record.fadeType, 19);
  EXPECT_EQ(a.fadeOut->record.startTime, 5200);
  EXPECT_EQ(a.fadeOut->record.endTime, 5500);
  EXPECT_FALSE(a.crossFadeHeadClipId.has_value());  // the first clip of a track is never linked
  const auto& b = im.ClipOf(0, 1);
  const auto& c = im.ClipOf(0, 2);
  // The fades cover the same span: the second clip fades out from 7000 + 4000 = 11000 to 11480,
  // and the third fades in from 11480 - 480 = 11000. The link has to be set on both clips.
  EXPECT_EQ(c.crossFadeHeadClipId, b.id);
  EXPECT_EQ(b.crossFadeTailClipId, c.id);
  // The offset 100 less the ramp of 480 would be -380, which is held at 0.
  EXPECT_EQ(c.inPoint, 0);  // the fade-in reaches before the media's start
}

TEST(ImportHostSession, CrossFadeToTheClipTheHostReallyMade) {
  refhost::ImportSessionModel spec;
  // 2002 is the second event's clip. Its refusal does not fail the build, and its id is not given
  // out again, so the third event still gets 2003. The cross-fade then has to link to 2001, the
  // last clip that exists.
  spec.refuse.clipIds = {2002};
  Import im(spec);
  Lists lists;
  lists.AddTrack(lists.NewList(), "T",
                 {{.editPoint = 0, .length = 4000, .rampDown = 480},
                  {.editPoint = 9000, .length = 100},
                  {.editPoint = 4480, .length = 1000, .rampUp = 480}});
  ASSERT_TRUE(im.Build(lists));
  ASSERT_EQ(im.session->tracks[0]->clips.size(), 2u);
  EXPECT_EQ(im.ClipOf(0, 1).id, 2003);
  EXPECT_EQ(im.ClipOf(0, 1).crossFadeHeadClipId, 2001);
  EXPECT_EQ(im.ClipOf(0, 0).crossFadeTailClipId, 2003);
}

TEST(ImportHostSession, PanConstantOrVarying) {
  Import im;
  Lists lists;
  auto& list = lists.NewList();
  // The inner braces are one event with all defaults, not an empty list. It has no pan points, so
  // the track's own pan of 0.5 applies and comes out as 0.
  lists.AddTrack(list, "Centre", {{}});
  // Pan points that all hold the same value, across both events, count as a constant and not as
  // automation. 0.25 becomes (2 * 0.25 - 1) * 100 = -50.
  lists.AddTrack(list, "Steady", {{.pan = {{0, 0.25f}, {1000, 0.25f}}}, {.editPoint = 2000, .pan = {{0, 0.25f}, {9, 0.25f}}}});
  lists.AddTrack(list, "Moving", {{.editPoint = 500, .rampUp = 100, .rampUpHalf = 50, .pan = {{0, 0.2f}, {10, 0.2f}, {20, 0.9f}}}});
  ASSERT_TRUE(im.Build(lists));
  const auto& centre = *im.session->tracks[0];
  EXPECT_EQ(centre.automationModes, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(centre.panner->parameters.at(0).value, 0.0f);
  EXPECT_EQ(centre.panner->componentId, "Soundloom.StereoPanner");
  EXPECT_EQ(centre.fader->componentId, "Soundloom.Fader");
  EXPECT_EQ(centre.fader->parameters.at(0).value, 1.0f);
  const auto& steady = *im.session->tracks[1];
  EXPECT_EQ(steady.panAutomated, false);
  EXPECT_FLOAT_EQ(*steady.panner->parameters.at(0).value, -50.0f);
  const auto& moving = *im.session->tracks[2];
  EXPECT_EQ(moving.panAutomated, true);
  EXPECT_EQ(moving.automationModes, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(moving.envelopeRange, (std::pair<double, double>{-15.0, 0.0}));
  const auto& keys = moving.panner->parameters.at(0).keyframes->keyframes;
  ASSERT_EQ(keys.size(), 3u);
  // Keyframes use another scale than the constant value: the pan is mirrored within 0 to 1, so 0.2
  // becomes 0.8.
  EXPECT_FLOAT_EQ(keys[0].value, 0.8f);
  // Times are moved to the track's timeline, starting 50 before the edit point: 500 - 50 + 0 =
  // 450, and the last key is at 450 + 20 = 470.
  EXPECT_EQ(keys[0].position, 450);
  EXPECT_EQ(keys[2].position, 470);
}

TEST(ImportHostSession, ClipGainAsValueOrKeyframes) {
  Import im;
  Lists lists;
  lists.AddTrack(lists.NewList(), "T",
                 {{.clipGain = 0.5f}, {.editPoint = 3000, .datasetOffset = 100, .gain = {{0, 1.0f}, {50, 0.1f}}}});
  ASSERT_TRUE(im.Build(lists, 1, 1));
  const auto& plain = *im.ClipOf(0, 0).gainComponent;
  ASSERT_EQ(plain.parameters.size(), 2u);
  EXPECT_EQ(plain.parameters[0].index, 1);
  // A single gain stays a linear factor, while keyframes are in decibels: 20 * log10(0.1) = -20.
  EXPECT_EQ(plain.parameters[0].value, 0.5f);
  EXPECT_EQ(plain.parameters[1].value, 1.0f);
  const auto& keyed = *im.ClipOf(0, 1).gainComponent;
  const auto& keys = keyed.parameters.at(0).keyframes->keyframes;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_NEAR(keys[0].value, 0.0f, 1e-5);     // dB of unity
  EXPECT_NEAR(keys[1].value, -20.0f, 1e-4);
  // The dataset offset is added to the key's time, 100 + 50 = 150, and the edit point 3000 does
  // not enter into it.
  EXPECT_EQ(keys[1].position, 150);
  EXPECT_EQ(im.session->tracks[0]->channelCount, 2);  // a stereo clip somewhere makes every track stereo
}

TEST(ImportHostSession, RefusedObjects) {
  {
    refhost::ImportSessionModel spec;
    // Refused tracks cost only a warning, and the build still succeeds.
    spec.refuse.allTracks = true;
    Import im(spec);
    Lists lists;
    lists.AddTrack(lists.NewList(), "T", {{}});
    EXPECT_TRUE(im.Build(lists));
    EXPECT_EQ(im.host.context().messages(), (std::vector<MessageRecord>{{"AddWarning", 3506, std::nullopt}}));
  }
  {
    refhost::ImportSessionModel spec;
    // Asset ids follow the order of the media, so "a" gets 2000 and "b" is the one refused. Unlike
    // a refused track this is an error that ends the build, and it comes before any track is made.
    spec.refuse.mediaAssetIds = {2001};
    Import im(spec);
    Lists lists;
    lists.AddTrack(lists.NewList(), "T", {{.media = "a"}, {.media = "b"}});
    EXPECT_FALSE(im.Build(lists));
    EXPECT_EQ(im.host.context().messages(), (std::vector<MessageRecord>{{"AddError", 3001, std::nullopt}}));
    EXPECT_TRUE(im.session->tracks.empty());
  }
}

}  // namespace
