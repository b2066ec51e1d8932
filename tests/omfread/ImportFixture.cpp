/*
 * Runs one import of an OMF file and copies what the reader and the destination hold afterwards
 * into a plain result for tests to compare. The reader opens the file and imports into a
 * destination derived from the real one. On its first composition, that destination can empty the
 * reader's media records and register made-up channels for the file's mobs, so no real media is
 * needed. The track lists built by the import are then flattened into vectors.
 */
#include "ImportFixture.h"

#include <gtest/gtest.h>

#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

// A reader channel that only carries what the composition side reads, and a destination channel
// that answers with its mob ID and metrics.
class StandInChannel : public COMFMediaChannel {
 public:
  double GetLength() override { return m_metrics.nSamples; }
  double GetSampleRate(std::uint32_t* n, std::uint32_t* d) override {
    if (n) *n = m_metrics.nSampleRate;
    if (d) *d = 1;
    return m_metrics.nSampleRate;
  }
  std::uint32_t GetBitsPerSample() override { return 16; }
  std::uint32_t GetChannelNumber() override { return 0; }
  void OpenMedia() override {}
  std::uint32_t ReadSamples(std::uint32_t, void*) override { return 0; }
  void CloseMedia() override {}
  std::int32_t CreateMediaFile() override { return 0; }
  std::int32_t WriteMediaData(std::uint32_t, const void*) override { return 0; }
  void CloseMediaFile() override {}
  std::string GetMobIDString() override { return m_strMobIDText; }
  std::string GetName() override { return "channel " + m_strMobIDText; }
  std::string GetSourceName() override { return "source " + m_strMobIDText; }
  void SetMetrics(const mediaMetrics* m) override { m_metrics = *m; }
  void GetMetrics(mediaMetrics* m) override {
    // The thrown value is an int, the one type the catch in ImportRun takes.
    if (throws) throw 20;
    *m = m_metrics;
  }
  // Set only on a destination channel whose mob ID text equals options.throwingMedia, so a test
  // can make the import fail at one chosen mob.
  bool throws = false;
};

class StandInObject : public COMFMediaObject {
 public:
  StandInObject() : COMFMediaObject(nullptr, 0, TimecodeValue{}) {}
  std::string GetName() override { return {}; }
  double GetLength() override { return 0; }
  std::uint32_t GetNumChannels() override { return 1; }
  double GetEditRate(std::uint32_t*, std::uint32_t*) override { return 0; }
  double GetSampleRate(std::uint32_t*, std::uint32_t*) override { return 0; }
  void SetSampleRate(std::uint32_t) override {}
  std::uint32_t GetBitsPerSample() override { return 16; }
  IMediaChannel* AddChannel(IMediaChannel*, const TimecodeValue*, std::int32_t) override { return nullptr; }
  std::uint32_t ImportFrom() override { return 0; }
  void Close() override {}
};

// Returns void because ASSERT_EQ leaves the function with a plain return when it fails.
void RegisterStandInMedia(COMFFormatPrivate& state, const ImportOptions& options) {
  ToolkitFile* file = state.m_hFile;
  auto* object = new StandInObject();
  state.m_mediaObjects.push_back(object);
  // Each kind gets its own iterator and search. The channels of both kinds go into the one media
  // object, master mobs before file mobs.
  for (MobKind kind : {kMasterMob, kFileMob}) {
    ToolkitIterator* iter = nullptr;
    ASSERT_EQ(omfiIterCreate(file, &iter), 0);
    ToolkitSearchCriteria criteria{};
    criteria.searchTag = kSearchByMobKind;
    criteria.mobKind = kind;
    ToolkitObject mob = nullptr;
    while (omfiFileWalkMobs(iter, file, &criteria, &mob) == 0) {
      UID id{};
      // A mob whose ID can't be read is passed over, and the walk goes on with the next one.
      if (omfiMobGetMobID(file, mob, &id) != 0) continue;
      // Each mob gets a pair: the reader channel is listed in the media object, while the
      // destination channel is reached only through m_pDestChannel. Both carry the same ID, length
      // and rate, but only the destination gets a bit depth in its metrics.
      auto* channel = new StandInChannel();
      auto* destination = new StandInChannel();
      channel->m_strMobIDText = destination->m_strMobIDText = MobIDText(id);
      channel->m_metrics.nSamples = destination->m_metrics.nSamples = options.mediaSamples;
      channel->m_metrics.nSampleRate = destination->m_metrics.nSampleRate = 44100;
      destination->m_metrics.nBitsPerSample = 16;
      destination->throws = MobIDText(id) == options.throwingMedia;
      channel->m_hFileMob = mob;
      channel->m_pDestChannel = destination;
      channel->m_strMediaFile = "/media/" + MobIDText(id) + ".aif";
      object->m_channels.push_back(channel);
      // The map is keyed by the same ID text as the channels. The subscript creates a missing
      // record, which is the normal case here because the maps have just been emptied.
      state.m_recordsByMobID[MobIDText(id)].m_pChannel = channel;
    }
    omfiIterDestroy(iter);
  }
}

// Puts the stand-in channels in place of what the media pass registered, just before the
// composition pass looks for them.
class StandInDestination : public CKVFormat {
 public:
  StandInDestination(COMFFormatPrivate* state, const ImportOptions& options) : m_state(state), m_options(options) {}
  IMediaComposition* CreateComposition(IMediaComposition* source, const char* omfFolder,
                                       const char* assetFolder) override {
    // A null state means either that fake media was not asked for or that it is already in place.
    // Clearing the pointer below keeps a second composition from registering every channel again.
    if (m_state) {
      // All three maps are emptied together, so a lookup by name or source key can't still find a
      // channel from the media pass. Only the map by mob ID is filled again.
      m_state->m_recordsByName.clear();
      m_state->m_recordsByMobID.clear();
      m_state->m_recordsBySourceKey.clear();
      RegisterStandInMedia(*m_state, m_options);
      m_state = nullptr;
    }
    return CKVFormat::CreateComposition(source, omfFolder, assetFolder);
  }

 private:
  COMFFormatPrivate* m_state;
  ImportOptions m_options;
};

std::vector<std::vector<ImportedTrack>> Collect(const KvTrackLists* lists) {
  std::vector<std::vector<ImportedTrack>> out;
  if (!lists) return out;
  for (auto* list = lists->head; list; list = list->next) {
    // The entry is added before the list's item is looked at, so a composition without tracks
    // still takes its place and later indexes stay in step.
    out.emplace_back();
    for (auto* t = list->item ? list->item->head : nullptr; t; t = t->next) {
      ImportedTrack track{t->item->szTrackName, t->item->nGainNum, t->item->nPanNum, {}};
      for (auto* e = t->item->eventList.head; e; e = e->next) {
        const eventRecord& r = e->item->record;
        track.events.push_back(ImportedEvent{r.nEditPoint, r.nLength, r.nRampUpLength, r.nRampDownLength,
                                             r.nDatasetOffset, r.szMediaFileName, r.fStartGain, r.fClipGain});
      }
      out.back().push_back(std::move(track));
    }
  }
  return out;
}

}  // namespace

std::string SampleFile(const std::string& name) { return std::string(OMF_SAMPLES_DIR) + os::kPathSeparator + name; }

// One file stands for the whole sample set; the presence of the others is not checked.
bool SamplesPresent() { return FileExists(SampleFile("Simple2x.omf")); }

ImportRun::ImportRun(const std::string& path, ImportOptions options) {
  COMFFormat reader;
  // The destination keeps a pointer into the reader, so the reader is declared first and destroyed
  // last. Passing null turns the media replacement off.
  StandInDestination destination(options.fakeMedia ? reader.m_pPrivate : nullptr, options);
  destination.m_pFormatPrivate->m_nSampleRate100 = options.sampleRate100;
  result.openResult = reader.OpenForImport(path.c_str());
  // After a failed open the import is skipped, but the fields below are still copied, so a test
  // can look at what the reader holds.
  if (result.openResult == 0) {
    try {
      result.imported = reader.Import(path.c_str(), "/assets/", &destination, "/omf/", "/assets/");
    } catch (int code) {
      // Only int exceptions become a result; one of another type leaves the constructor.
      result.thrown = code;
    }
  }
  result.mediaDataCount = reader.m_nMediaDataCount;
  result.aiffCount = reader.m_nAiffMediaCount;
  result.waveCount = reader.m_nWaveMediaCount;
  result.sd2Count = reader.m_nSd2MediaCount;
  result.revision = reader.m_nRevision;
  result.stereoClips = reader.m_nStereoClipCount;
  result.company = reader.m_szCompanyName;
  result.product = reader.m_szProductName;
  result.version = reader.m_productVersion;
  result.timecode = reader.m_timecode;
  result.editRate = reader.m_editRate;
  result.sampleRate = reader.m_sampleRate;
  // The lists belong to a destination local to this constructor, so they have to be copied out
  // before it ends.
  result.compositions = Collect(destination.m_pTrackLists);
}
