#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeReader.h"
#include "Kelvane/KVPrivate.h"
#include "support/LogCapture.h"

namespace {

std::vector<std::string> TrackNames(const CTList<CKvOmfTrack*>* tracks) {
  std::vector<std::string> names;
  for (auto* node = tracks->head; node; node = node->next) names.push_back(node->item->szTrackName);
  return names;
}

// A list of track lists holding `perList` fresh tracks in each of `lists` inner lists; every
// track carries one event, so a leak or a double free of either shows under the sanitizers.
KvTrackLists* MakeTrackLists(int lists, int perList) {
  auto* outer = new KvTrackLists();
  for (int i = 0; i < lists; ++i) {
    auto* inner = new CTList<CKvOmfTrack*>();
    for (int j = 0; j < perList; ++j) {
      CKvOmfTrack* track = CKvOmfTrack::Create();
      track->eventList.AddTail(new CKvOmfEvent());
      inner->AddTail(track);
    }
    outer->AddTail(inner);
  }
  return outer;
}

TEST(KVFormat, NamesCompositionsAndTracksAfterTheirSources) {
  CKVFormat format;
  fake::Composition unnamed;
  IMediaComposition* first = format.CreateComposition(&unnamed, "C:\\omf\\", "C:\\assets\\");
  EXPECT_EQ(first->GetName(), "Unnamed");

  fake::Composition mix;
  mix.name = "Mix";
  auto* composition = static_cast<CKVComposition*>(format.CreateComposition(&mix, "D:\\in\\", "D:\\media\\"));
  EXPECT_EQ(composition->GetName(), "Mix");
  EXPECT_EQ(composition->m_strPath, "D:\\in\\");
  EXPECT_EQ(composition->m_strAssetFolder, "D:\\media\\");
  EXPECT_EQ(composition->m_nSampleRate100, kKvDefaultSampleRate100);
  // The private state keeps the values of the last composition made.
  EXPECT_EQ(format.GetName(), "Mix");
  EXPECT_EQ(format.m_pFormatPrivate->m_strPath, "D:\\in\\");
  EXPECT_EQ(format.m_pFormatPrivate->m_strAssetFolder, "D:\\media\\");
  EXPECT_EQ(format.m_pFormatPrivate->m_compositions.size(), 2u);

  fake::Track unnamedTrack, dialog, another;
  dialog.name = "Dialog";
  CKvOmfTrack* neutral[3] = {};
  auto* t1 = static_cast<CKVTrack*>(composition->CreateTrack(&unnamedTrack, &neutral[0], 1, 0));
  composition->CreateTrack(&dialog, &neutral[1], 0, 0);
  composition->CreateTrack(&another, &neutral[2], 0, 0);
  EXPECT_EQ(t1->GetName(), "Mix1");
  EXPECT_EQ(t1->m_pSourceTrack, &unnamedTrack);
  EXPECT_EQ(t1->m_pComposition, composition);
  EXPECT_EQ(t1->m_nSampleRate, 44100u);
  EXPECT_EQ(std::string(neutral[0]->szTrackName), "Mix1");
  EXPECT_EQ(neutral[0]->nGainNum, kKvUnityDenominator);  // a new neutral track's defaults
  EXPECT_EQ(TrackNames(composition->m_pCompositionTracks), (std::vector<std::string>{"Mix1", "Dialog", "Mix3"}));
  EXPECT_EQ(composition->m_pCompositionTracks->head->item, neutral[0]);
  // Never handed over: the composition releases its neutral tracks and their events itself.
  neutral[1]->eventList.AddTail(new CKvOmfEvent());

  // The in-house track reports nothing of its own and writes nothing.
  std::uint32_t n = 7, d = 7, fps = 7;
  EXPECT_EQ(t1->GetEditRate(&n, &d, &fps), 0.0);
  EXPECT_EQ(n + d + fps, 21u);
  EXPECT_EQ(t1->GetLength(), 0.0);
  EXPECT_EQ(t1->GetStartTimecode(), 0.0);
  EXPECT_EQ(composition->FindTrack("Mix1"), nullptr);
}

TEST(KVFormat, TrackNameLongerThanItsFieldIsCutOnAWholeCharacterAndLogged) {
  LogCapture log;
  CKVFormat format;
  fake::Composition source;
  IMediaComposition* composition = format.CreateComposition(&source, "", "");
  fake::Track track;
  for (int i = 0; i < 1500; ++i) track.name += "\xC3\xA9";  // 3000 bytes of two-byte characters
  CKvOmfTrack* neutral = nullptr;
  IMediaTrack* made = composition->CreateTrack(&track, &neutral, 0, 0);
  EXPECT_EQ(made->GetName(), track.name);
  EXPECT_EQ(std::string(neutral->szTrackName), track.name.substr(0, 2046));
  EXPECT_NE(log.LogText().find("szTrackName cut from 3000 to 2046 bytes"), std::string::npos);
}

TEST(KVComposition, HasTrackIgnoresCaseUntilTheListIsHandedOver) {
  CKVComposition composition("Mix", "", "");
  fake::Track dialog;
  dialog.name = "DIALOG";
  CKvOmfTrack* neutral = nullptr;
  composition.CreateTrack(&dialog, &neutral, 0, 0);

  for (const char* name : {"dialog", "DIALOG", "Dialog"}) EXPECT_TRUE(composition.HasTrack(name)) << name;
  for (const char* name : {"dialo", "dialogs", "", "DIALOG "}) EXPECT_FALSE(composition.HasTrack(name)) << name;

  CTList<CKvOmfTrack*>* tracks = composition.DetachTrackList();
  ASSERT_NE(tracks, nullptr);
  EXPECT_EQ(tracks->head->item, neutral);
  EXPECT_FALSE(composition.HasTrack("dialog"));
  EXPECT_EQ(composition.DetachTrackList(), nullptr);
  // The detached list is no longer the composition's: it goes with the format it is handed to.
  CKVFormat format;
  auto* lists = new KvTrackLists();
  lists->AddTail(tracks);
  format.SetTrackList(lists);
}

TEST(KVFormat, OwnsTheListOfTrackListsItIsGiven) {
  CKVFormat format;
  ASSERT_NE(format.m_pTrackLists, nullptr);
  EXPECT_EQ(format.m_pTrackLists->count, 0u);

  KvTrackLists* first = MakeTrackLists(2, 3);
  format.SetTrackList(first);
  EXPECT_EQ(format.m_pTrackLists, first);
  format.SetTrackList(nullptr);
  EXPECT_EQ(format.m_pTrackLists, first);
  format.SetTrackList(first);  // the list it holds: kept, not freed
  EXPECT_EQ(format.m_pTrackLists, first);

  // A track listed twice, in two inner lists, is released once.
  KvTrackLists* second = MakeTrackLists(2, 1);
  second->tail->item->AddTail(second->head->item->head->item);
  format.SetTrackList(second);  // releases the first list with its tracks and events
  EXPECT_EQ(format.m_pTrackLists, second);
}

// A format that leaves SetTrackList to the interface keeps nothing of what it is given.
class FormatWithoutLists : public IMediaFormat {
 public:
  std::string GetFormatText() override { return {}; }
  IMediaComposition* CreateComposition(IMediaComposition*, const char*, const char*) override { return nullptr; }
  IMediaObject* CreateMediaObject(IMediaObject*, const char*) override { return nullptr; }
  void Reserved() override {}
};

TEST(KVFormat, InterfaceBodyOfSetTrackListTakesNothing) {
  KvTrackLists* lists = MakeTrackLists(1, 1);
  {
    FormatWithoutLists format;
    IMediaFormat& asInterface = format;
    asInterface.SetTrackList(lists);
  }
  EXPECT_EQ(lists->count, 1u);  // still the caller's, and still whole
  ReleaseTrackLists(lists);
}

TEST(KVFormat, ImportWalksASemicolonSeparatedPathList) {
  struct Case {
    const char* list;
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\a\\one.omf;C:\\b\\two.omf", "C:\\b\\two.omf", "two.omf"},
      {"", "before", "before.omf"},  // an empty text changes nothing
      {"/home/u/mix.omf", "/home/u/mix.omf", "mix.omf"},
      {"D:take.omf", "D:take.omf", "take.omf"},
      {"plain", "plain", "plain"},
      {"a\\first.omf;", "a\\first.omf", "first.omf"},
      {"a\\first.omf;;b\\second.omf", "", "first.omf"},  // an empty entry ends the walk there
      {"dir\\", "dir\\", ""},
  };
  for (const Case& c : cases) {
    CKVFormat format;
    format.m_pFormatPrivate->m_strPath = "before";
    format.m_pFormatPrivate->m_strName = "before.omf";
    EXPECT_EQ(format.Import(c.list), 1) << c.list;
    EXPECT_EQ(format.m_pFormatPrivate->m_strPath, c.path) << c.list;
    EXPECT_EQ(format.GetName(), c.name) << c.list;
  }
  CKVFormat format;
  EXPECT_EQ(format.GetFormatText(), "");
  EXPECT_EQ(format.GetImportText(), "");
}

}  // namespace
