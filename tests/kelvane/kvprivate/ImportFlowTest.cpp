// A whole import as the OMF reader drives the destination: the media pass, the compositions with
// their tracks and events, the hand-over of the list of track lists, then the reader's objects go
// before the format. Under the sanitizers this also proves who deletes what.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeReader.h"
#include "Kelvane/KVPrivate.h"

namespace {

// clips and mediaPaths run in parallel: mediaPaths[i] is the path handed over with clips[i].
// AddClip extends both; adding to one alone would make ImportCompositions read past the end or
// pair the wrong path.
struct SourceTrack {
  fake::Track track;
  std::vector<std::unique_ptr<fake::Clip>> clips;
  std::vector<std::string> mediaPaths;
};

// Tracks are held by pointer, so one can be referred to while more are added.
struct SourceComposition {
  fake::Composition composition;
  std::vector<std::unique_ptr<SourceTrack>> tracks;
};

// Plays the reader's side of an import. Mobs and compositions are added first, then LoadMedia
// makes the destination channels, ImportCompositions hands those channels to the events, and
// DeleteMedia comes last. Calling ImportCompositions before LoadMedia would pass null channels,
// and calling it after DeleteMedia would follow clip pointers to deleted channels.
class Reader {
 public:
  explicit Reader(IMediaFormat& destination) : m_destination(destination) {}
  ~Reader() { ReleaseTrackLists(m_trackLists); }  // a list never handed over

  fake::MediaObject& AddMasterMob(const std::string& name) {
    m_mobs.push_back(std::make_unique<fake::MediaObject>());
    m_mobs.back()->name = name;
    return *m_mobs.back();
  }
  SourceComposition& AddComposition(const std::string& name) {
    m_compositions.push_back(std::make_unique<SourceComposition>());
    m_compositions.back()->composition.name = name;
    return *m_compositions.back();
  }

  void LoadMedia(const char* assetFolder) {
    for (auto& mob : m_mobs) {
      // The mob takes ownership of the returned object through its destination field, so LoadMedia
      // must run once only; a second run would overwrite the pointer and leak the first object.
      mob->destination = m_destination.CreateMediaObject(mob.get(), assetFolder);
      IMediaObject* destination = mob->destination;
      for (auto& channel : mob->channels) {
        std::int32_t flag = channel->GetFlag();
        // The flag is negated on the way: reader flag 0 arrives as 1, to be converted, and a
        // nonzero reader flag, an external file, arrives as 0.
        channel->destination = destination->AddChannel(channel.get(), nullptr, flag ? 0 : 1);
      }
      // The empty test comes first, so ImportFrom is not even called for a mob without channels.
      // Skipped mobs get no Close either.
      if (mob->channels.empty() || destination->ImportFrom() == 0) continue;
      for (auto& channel : mob->channels) {
        IMediaChannel* d = channel->destination;
        // These fields are filled only after ImportFrom, straight into the destination's public
        // members; the channel is not given them when it is made.
        d->SetMetrics(&channel->metrics);
        d->m_strMobIDText = channel->GetMobIDString();
        d->m_strSourceNameCopy = channel->GetSourceName();
        d->m_strTrackName = channel->GetName();
        d->m_nTimecodeStart = 108000;
        d->m_nTimecodeDrop = 0;
        d->m_nTimecodeFps = 30;
        d->m_strMediaFolder = assetFolder;
        if (d->GetFlag() == 1) ++conversions;
      }
      destination->Close();
    }
  }

  void ImportCompositions(const char* omfFolder, const char* assetFolder) {
    for (auto& source : m_compositions) {
      IMediaComposition* destination = m_destination.CreateComposition(&source->composition, omfFolder, assetFolder);
      destination->SetParentObj(this);
      for (auto& t : source->tracks) {
        std::string name = t->track.name;
        // Both lookups are asked because a destination may answer through either. The suffix is
        // the literal "_0" plus the counter and is always put on the original name, so suffixes
        // never pile up: "DIALOG" clashes with "Dialog" and becomes "DIALOG_01", and a tenth try
        // would read "_010".
        for (int n = 1; destination->HasTrack(name.c_str()) || destination->FindTrack(name.c_str()); ++n)
          name = t->track.name + "_0" + std::to_string(n);
        // CreateTrack is given the source track and takes the name from it, so the unique name has
        // to be stored there first.
        t->track.name = name;
        CKvOmfTrack* neutral = nullptr;
        IMediaTrack* track = destination->CreateTrack(&t->track, &neutral, 0, 0);
        for (std::size_t i = 0; i < t->clips.size(); ++i) {
          fake::Clip& clip = *t->clips[i];
          // The cast relies on each clip's channel being a fake::Channel, which AddClip ensures by
          // its parameter type. A null channel is passed on as null.
          IMediaChannel* channel = clip.channel ? static_cast<fake::Channel*>(clip.channel)->destination : nullptr;
          // The destination track makes the event, but the neutral track is what keeps it. A null
          // event, as for a clip without media, is left out.
          if (CKvOmfEvent* event = track->AddEvent(&clip, channel, t->mediaPaths[i].c_str())) neutral->AddEvent(event);
        }
        track->Close();
      }
      // The inner list now belongs to m_trackLists; the composition must no longer release it.
      if (CTList<CKvOmfTrack*>* tracks = destination->DetachTrackList()) m_trackLists->AddTail(tracks);
      // Asked again, the composition has nothing more to give.
      if (CTList<CKvOmfTrack*>* again = destination->DetachTrackList()) m_trackLists->AddTail(again);
      destination->Close();
    }
    m_destination.SetTrackList(m_trackLists);
    // The format owns the lists from here on. Without this reset the destructor would release them
    // a second time.
    m_trackLists = nullptr;
  }

  // The reader's media objects go after the composition pass, with the destinations they own.
  void DeleteMedia() { m_mobs.clear(); }

  int conversions = 0;

 private:
  // Only a reference: the format must be alive during the load and import calls, though the
  // destructor does not touch it.
  IMediaFormat& m_destination;
  std::vector<std::unique_ptr<fake::MediaObject>> m_mobs;
  std::vector<std::unique_ptr<SourceComposition>> m_compositions;
  KvTrackLists* m_trackLists = new KvTrackLists();
};

// Raises numChannels along with the new channel, which NewChannel does not do. A nonzero
// readerFlag marks external media.
fake::Channel& AddChannel(fake::MediaObject& mob, const std::string& mobID, std::int32_t readerFlag) {
  fake::Channel& c = mob.NewChannel();
  c.mobID = mobID;
  c.name = "track of " + mobID;
  c.sourceName = "source " + mobID;
  c.length = 96000;
  c.metrics.nSampleRate = 48000;
  c.metrics.nBitsPerSample = 24;
  c.metrics.nSamples = 96000;
  c.SetFlag(readerFlag);
  ++mob.numChannels;
  return c;
}

// Gives each clip exactly one gain point, which the test later finds as a gainList count of 1. A
// null channel makes a clip without media.
fake::Clip& AddClip(SourceTrack& track, fake::Channel* channel, double position, double length, const char* path) {
  track.clips.push_back(std::make_unique<fake::Clip>());
  fake::Clip& clip = *track.clips.back();
  clip.channel = channel;
  clip.position = position;
  clip.length = length;
  clip.gain.AddTail({0, 0.5f});
  track.mediaPaths.push_back(path);
  return clip;
}

// Runs one import end to end with two converted channels, one external channel, a mob without
// channels, two track names differing only in case, a clip without media, and an unnamed
// composition with an unnamed track.
TEST(ImportFlow, ReaderFillsTheDestinationAndHandsTheTrackListsOver) {
  auto format = std::make_unique<CKVFormat>();
  Reader reader(*format);

  fake::MediaObject& stereo = reader.AddMasterMob("Stereo take");
  fake::Channel& left = AddChannel(stereo, "1-1-1", 0);
  fake::Channel& right = AddChannel(stereo, "1-1-2", 0);
  fake::MediaObject& external = reader.AddMasterMob("External WAVE");
  fake::Channel& wave = AddChannel(external, "2-2-2", 1);
  reader.AddMasterMob("No channels");

  SourceComposition& mix = reader.AddComposition("Mix");
  for (const char* name : {"Dialog", "DIALOG"}) {
    mix.tracks.push_back(std::make_unique<SourceTrack>());
    mix.tracks.back()->track.name = name;
  }
  AddClip(*mix.tracks[0], &left, 4, 10, "C:\\assets\\1-1-1.aif");
  AddClip(*mix.tracks[0], &wave, 20, 5, "take.wav");
  AddClip(*mix.tracks[0], nullptr, 30, 5, "");  // no media found: no event
  AddClip(*mix.tracks[1], &right, 4, 10, "C:\\assets\\1-1-2.aif");
  SourceComposition& unnamed = reader.AddComposition("");
  unnamed.tracks.push_back(std::make_unique<SourceTrack>());
  AddClip(*unnamed.tracks[0], &left, 0, 1, "C:\\assets\\1-1-1.aif");

  reader.LoadMedia("C:\\assets\\");
  EXPECT_EQ(reader.conversions, 2);  // the external channel stays where it is
  EXPECT_EQ(wave.destination->GetFlag(), 0);
  // Kept in hundredths: 48000 Hz times 100.
  EXPECT_EQ(format->m_pFormatPrivate->m_nSampleRate100, 4800000u);
  EXPECT_EQ(left.destination->m_strMediaFolder, "C:\\assets\\");

  reader.ImportCompositions("C:\\omf\\", "C:\\assets\\");
  // The source and destination channels are gone before the records below are read, so a record
  // that pointed into them instead of holding copies would show up here.
  reader.DeleteMedia();

  // What the import driver reads from the format.
  KvTrackLists* lists = format->m_pTrackLists;
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->count, 2u);
  CTList<CKvOmfTrack*>* mixTracks = lists->head->item;
  ASSERT_EQ(mixTracks->count, 2u);
  CKvOmfTrack* dialog = mixTracks->head->item;
  EXPECT_STREQ(dialog->szTrackName, "Dialog");
  EXPECT_STREQ(mixTracks->tail->item->szTrackName, "DIALOG_01");
  // Three clips went in, but the one with a null channel made no event.
  ASSERT_EQ(dialog->eventList.count, 2u);
  const eventRecord& first = dialog->eventList.head->item->record;
  EXPECT_EQ(first.nEditPoint, 7680);  // 4 frames at 25 fps, 48000 Hz
  // 10 frames at 1920 samples each, which is 48000 / 25.
  EXPECT_EQ(first.nLength, 19200);
  EXPECT_STREQ(first.szMediaFileName, "1-1-1");
  EXPECT_STREQ(first.szClipName, "source 1-1-1");
  EXPECT_EQ(first.nBitsPerSample, 24);
  EXPECT_EQ(first.nFileSamples, 96000);
  EXPECT_EQ(first.gainList.count, 1u);
  const eventRecord& second = dialog->eventList.tail->item->record;
  // The external clip still takes its mob ID as media name; its own path is kept in
  // szChannelFileName.
  EXPECT_STREQ(second.szMediaFileName, "2-2-2");
  EXPECT_STREQ(second.szChannelFileName, "take.wav");
  EXPECT_STREQ(mixTracks->tail->item->eventList.head->item->record.szMediaFileName, "1-1-2");
  CTList<CKvOmfTrack*>* unnamedTracks = lists->tail->item;
  ASSERT_EQ(unnamedTracks->count, 1u);
  // The composition falls back to "Unnamed", and its first track, having no name either, adds the
  // number 1 to that.
  EXPECT_STREQ(unnamedTracks->head->item->szTrackName, "Unnamed1");
  EXPECT_EQ(unnamedTracks->head->item->eventList.count, 1u);

  format.reset();  // releases the lists, the tracks, their events and the compositions
}

}  // namespace
