#include "ImportFixture.h"
#include "StandInMedia.h"

#include "os/os_services.h"
#include "support/TempDir.h"

namespace {

// Copies the lists by value, since the destination that holds them ends with the ImportRun
// constructor. A composition with a null track list still gets an empty entry, so indexes keep
// matching.
std::vector<std::vector<ImportedTrack>> Collect(const KvTrackLists* lists) {
  std::vector<std::vector<ImportedTrack>> out;
  if (!lists) return out;
  for (auto* list = lists->head; list; list = list->next) {
    out.emplace_back();
    for (auto* t = list->item ? list->item->head : nullptr; t; t = t->next) {
      ImportedTrack track{t->item->szTrackName, t->item->nGainNum, t->item->nPanNum, {}};
      for (auto* e = t->item->eventList.head; e; e = e->next) {
        const eventRecord& r = e->item->record;
        // Filled by position, so the order must follow the fields of ImportedEvent; fClipGain
        // lands in endGain.
        track.events.push_back(ImportedEvent{r.nEditPoint, r.nLength, r.nRampUpLength, r.nRampDownLength,
                                             r.nDatasetOffset, r.szMediaFileName.c_str(), r.fStartGain, r.fClipGain});
      }
      out.back().push_back(std::move(track));
    }
  }
  return out;
}

// Puts the stand-in channels in place of what the media pass registered, just before the
// composition pass looks for them.
class StandInDestination : public CKVFormat {
 public:
  StandInDestination(COMFFormatPrivate* state, const ImportOptions& options) : m_state(state), m_options(options) {}
  IMediaComposition* CreateComposition(IMediaComposition* source, const char* omfFolder,
                                       const char* assetFolder) override {
    // Null when no fake media is wanted, and set to null after the first composition, so
    // registration happens at most once.
    if (m_state) {
      RegisterStandInMedia(*m_state, m_options.mediaSamples, m_options.throwingMedia);
      // The session runs at the stand-ins' rate, as the vote over them would give.
      m_state->m_sampleRate = {m_options.sampleRate100 / 100, 1};
      // Kept in hundredths, while the reader's rate is whole hertz: 4410000 here goes with 44100/1
      // there.
      m_pFormatPrivate->m_nSampleRate100 = m_options.sampleRate100;
      m_state = nullptr;
    }
    return CKVFormat::CreateComposition(source, omfFolder, assetFolder);
  }

 private:
  COMFFormatPrivate* m_state;
  ImportOptions m_options;
};

}  // namespace

std::string SampleFile(const std::string& name) { return std::string(OMF_SAMPLES_DIR) + os::kPathSeparator + name; }

bool SamplesPresent() { return FileExists(SampleFile("Simple2x.omf")); }

ImportRun::ImportRun(const std::string& path, ImportOptions options) {
  COMFFormat reader;
  // Declared after the reader and so destroyed before it, as it may hold a pointer to the reader's
  // private state.
  StandInDestination destination(options.fakeMedia ? reader.m_pPrivate : nullptr, options);
  destination.m_pFormatPrivate->m_nSampleRate100 = options.sampleRate100;
  result.openResult = reader.OpenForImport(path.c_str());
  if (result.openResult == 0) {
    try {
      // If this throws an int, imported stays false, the code is kept, and whatever was built so
      // far is still collected below.
      result.imported = reader.Import(path.c_str(), "/assets/", &destination, "/omf/", "/assets/");
    } catch (int code) {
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
  result.compositions = Collect(destination.m_pTrackLists);
  for (CKVComposition* composition : destination.m_pFormatPrivate->m_compositions)
    result.compositionNames.push_back(composition->m_strName);
}
