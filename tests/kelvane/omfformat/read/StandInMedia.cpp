/*
 * Fills the reader's state with made-up media, so that compositions can be imported without
 * reading sound data. RegisterStandInMedia empties the record maps, then walks the master mobs and
 * after them the file mobs, making two channels per mob: a reader channel, entered under the mob's
 * ID text, and the destination channel it points to. Both report the same sample count and rate,
 * and the destination one can be told to throw. The file must already be open, as the walk uses
 * the state's handle.
 */
#include "StandInMedia.h"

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
  // The throw comes before the copy, so the caller's struct stays untouched. It is an int, the
  // type that ImportRun catches.
  void GetMetrics(mediaMetrics* m) override {
    if (throws) throw 20;
    *m = m_metrics;
  }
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

}  // namespace

void RegisterStandInMedia(COMFFormatPrivate& state, std::uint32_t samples, const std::string& throwingMedia) {
  // Whatever the media pass registered gives way to the stand-ins.
  state.m_recordsByName.clear();
  state.m_recordsByMobID.clear();
  // Only the map by mob ID is filled again below; the name and source key maps stay empty.
  state.m_recordsBySourceKey.clear();
  ToolkitFile* file = state.m_hFile;
  auto* object = new StandInObject();
  state.m_mediaObjects.push_back(object);
  for (MobKind kind : {kMasterMob, kFileMob}) {
    ToolkitIterator* iter = nullptr;
    if (omfiIterCreate(file, &iter) != 0) return;
    ToolkitSearchCriteria criteria{};
    criteria.searchTag = kSearchByMobKind;
    criteria.mobKind = kind;
    ToolkitObject mob = nullptr;
    // Any nonzero code ends the walk, the end of the mobs and a failure alike.
    while (omfiFileWalkMobs(iter, file, &criteria, &mob) == 0) {
      UID id{};
      if (omfiMobGetMobID(file, mob, &id) != 0) continue;
      auto* channel = new StandInChannel();
      auto* destination = new StandInChannel();
      // Both channels share the ID text, which also reaches the events as their media name; a test
      // can thus pass an event's media back as throwingMedia.
      channel->m_strMobIDText = destination->m_strMobIDText = MobIDText(id);
      channel->m_metrics.nSamples = destination->m_metrics.nSamples = samples;
      channel->m_metrics.nSampleRate = destination->m_metrics.nSampleRate = 44100;
      destination->m_metrics.nBitsPerSample = 16;
      destination->throws = MobIDText(id) == throwingMedia;
      channel->m_hFileMob = mob;
      channel->m_pDestChannel = destination;
      channel->m_strMediaFile = "/media/" + MobIDText(id) + ".aif";
      object->m_channels.push_back(channel);
      // If an ID came up twice, the map would keep the later channel while object holds both.
      state.m_recordsByMobID[MobIDText(id)].m_pChannel = channel;
    }
    omfiIterDestroy(iter);
  }
}

