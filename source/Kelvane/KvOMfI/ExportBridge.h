// The export bridge: turns the driver's host values into the neutral session description, one
// channel track per audio channel and one event per clip and channel, then runs the writer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Kelvane/KvOMfI.h"

class CProgressDlg;

inline constexpr int kMaxTrackChannels = 16;

// The media file name and gain of every channel of one clip, filled by the driver; every
// channel of an interleaved source names that file.
struct ChannelFileTable {
  std::uint32_t count = 1;
  char name[kMaxTrackChannels][128] = {};
  float gain[kMaxTrackChannels] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                   1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

// The working state of one export.
class COMFbase {
 public:
  COMFbase() = default;
  COMFbase(const COMFbase&) = delete;
  COMFbase& operator=(const COMFbase&) = delete;
  virtual ~COMFbase();

  CKvOmf* m_pOmf = nullptr;                 // owned until the run deletes it
  CKvOmfTrackList* m_pTrackList = nullptr;  // owned
  char m_szSourceFolder[4096] = {};
  std::uint32_t m_nEventCount = 0;
  std::int16_t m_nGroupChannels = 0;
  CKvOmfTrack* m_pGroupTracks[kMaxTrackChannels] = {};  // owned from NewOmfTrack to AddTrackToOmf
  CProgressDlg* m_pProgress = nullptr;                  // not owned
  std::int32_t m_nFailingClip = 0;
  // Filled by the run: the source channels the writer embedded completely, the sources whose
  // audio the file lacks, and whether clips were left off their tracks.
  std::set<std::pair<std::string, std::int32_t>> m_embeddedSourceChannels;
  std::set<std::string> m_sourcesWithoutAudio;
  bool m_bClipsLost = false;
  // As the description's fields of the same names.
  std::map<std::string, std::optional<os::FileStamp>> m_copiedSources;
  std::optional<os::FileStamp> m_landedFile;
};

COMFbase* InitOmfExportSession(const char* sessionName, const char* outputPath, const char* sourceFolder,
                               std::int32_t editRate100, std::int32_t sampleRate, std::uint8_t dropFrame,
                               std::uint8_t embedMedia, std::int32_t startOffset, CProgressDlg* progress);
void NewOmfTrack(COMFbase* base, const char* trackName, std::int16_t channels, float gain, float pan);
void AddClipToOmf(COMFbase* base, const eventRecord* record, float pan, const ChannelFileTable* table);
void AddTrackToOmf(COMFbase* base);
int StartOmfExport(CProgressDlg* progress, std::uint32_t mediaWeight, COMFbase* base);
int RunOmfExport(COMFbase* base, std::uint32_t mediaWeight);

// What writes the finished description. The plug-in installs the default, the description's own
// Export, which lives above this layer; a test may replace it for a while.
using OmfExportWriter = omfErr_t (*)(CKvOmf* omf);
void SetDefaultOmfExportWriter(OmfExportWriter writer);
void SetOmfExportWriter(OmfExportWriter writer);  // null: back to the default
