// The neutral session description that both directions of conversion share: a session is a list
// of track lists, a track is a list of events, an event is one fixed clip record. Positions and
// lengths are sample counts at the session's sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/IKvOmfTrackList.h"
#include "common/Lists.h"
#include "os/os_services.h"

class CProgressDlg;
class CKvOmfTrack;

// Toolkit result code: 0 is success.
using omfErr_t = std::int32_t;

// Text capacities of the fixed record fields (zero-terminated UTF-8).
inline constexpr std::size_t kKvTextBytes = 2048;
inline constexpr std::size_t kKvMediaFileNameBytes = 260;

// Track gain and pan are rationals over 2^29.
inline constexpr std::int32_t kKvUnityDenominator = 0x20000000;

// Copies `text` into a fixed field of `fieldSize` bytes. A text that does not fit is cut at
// fieldSize - 1 bytes or fewer so that no UTF-8 character is split, and the cut is logged with
// `fieldName`. The field is always terminated. Returns false when the text was cut.
bool CopyRecordText(char* field, std::size_t fieldSize, const char* text, const char* fieldName);
template <std::size_t N>
bool CopyRecordText(char (&field)[N], const char* text, const char* fieldName) {
  return CopyRecordText(field, N, text, fieldName);
}

// A text field of an event record: it takes the room of what it holds, not of its limit (a
// session holds one record per clip and channel), and it never holds more than N - 1 bytes.
// It reads as the zero-terminated text that a fixed field of N bytes would hold.
template <std::size_t N>
class RecordText {
 public:
  static constexpr std::size_t kFieldBytes = N;
  operator const char*() const { return m_text.c_str(); }
  const char* c_str() const { return m_text.c_str(); }
  std::size_t size() const { return m_text.size(); }
  bool empty() const { return m_text.empty(); }
  void clear() { m_text.clear(); }
  // Holds `text` as it stands; only CopyRecordText (which cuts and logs) calls it.
  void SetFitting(const char* text, std::size_t length) {
    m_text.assign(text, length);
    m_text.shrink_to_fit();
  }

 private:
  std::string m_text;
};

// As above, for a record's text field.
bool CutRecordText(const char* text, std::size_t fieldSize, const char* fieldName, std::size_t* keep);
template <std::size_t N>
bool CopyRecordText(RecordText<N>& field, const char* text, const char* fieldName) {
  if (!text) text = "";
  std::size_t keep = 0;
  const bool whole = CutRecordText(text, N, fieldName, &keep);
  field.SetFitting(text, keep);
  return whole;
}

// One clip on one channel. The event's body runs from the middle of its fade-in to the middle of
// its fade-out; the fades reach out from it by (length - half length) on either side.
struct eventRecord {
  eventRecord() = default;
  eventRecord(const eventRecord&) = delete;  // envelopes are copied point by point: CKvOmfEvent
  eventRecord& operator=(const eventRecord&) = delete;

  std::uint16_t nFileType = 0;  // 0 WAVE, 3 AIFF
  std::uint16_t nBitsPerSample = 0;
  std::int32_t nEditPoint = 0;  // timeline position of the body's start
  std::int32_t nLength = 0;     // body length
  std::int32_t nRampUpLength = 0;
  std::int32_t nRampUpHalfLength = 0;
  std::int32_t nRampDownLength = 0;
  std::int32_t nRampDownHalfLength = 0;
  float fStartGain = 1.0f;
  float fClipGain = 1.0f;  // gain at the end; equal to fStartGain for a constant clip gain
  float fChannelGain = 1.0f;
  std::int32_t nDatasetOffset = 0;  // body start in the source media
  RecordText<kKvTextBytes> szClipName;
  RecordText<kKvTextBytes> szChannelFileName;
  RecordText<kKvTextBytes> szFullPath;
  RecordText<kKvMediaFileNameBytes> szMediaFileName;  // on import: the key of equal sources
  std::int32_t nNumChannels = 0;
  RecordText<kKvTextBytes> szMediaLocator;
  std::int32_t nClipID = 0;  // from 1 within an export
  std::int32_t nFileSamples = 0;
  std::int32_t nMediaLength = 0;
  // Export: the channels of the source file and the one this event plays (0 for a mono source).
  // An interleaved source's lengths above count frames.
  std::int32_t nSourceChannels = 1;
  std::int32_t nSourceChannel = 0;
  CMList<varyValues> gainList;
  CMList<varyValues> panList;
};

class CKvOmfEvent {
 public:
  CKvOmfEvent() = default;
  explicit CKvOmfEvent(const eventRecord* pEvent);
  CKvOmfEvent(const CKvOmfEvent&) = delete;
  CKvOmfEvent& operator=(const CKvOmfEvent&) = delete;
  virtual ~CKvOmfEvent();

  // Overwrites every field with the source's; the envelopes are emptied and refilled.
  void CopyFrom(const eventRecord* pEvent);

  eventRecord record;
};

class CKvOmfTrack {
 public:
  // Empty event list and name, gain 1.0, pan centre.
  static CKvOmfTrack* Create();

  CKvOmfTrack() = default;
  CKvOmfTrack(const CKvOmfTrack&) = delete;
  CKvOmfTrack& operator=(const CKvOmfTrack&) = delete;
  virtual ~CKvOmfTrack();

  // Logs the event's placement and appends it; the track owns it from now on.
  void AddEvent(CKvOmfEvent* pEvent);
  // The last non-null event, null when there is none.
  CKvOmfEvent* GetLastEvent() const;

  CTList<CKvOmfEvent*> eventList;
  char szTrackName[kKvTextBytes] = {};
  std::int32_t nGainNum = kKvUnityDenominator;
  std::int32_t nGainDen = kKvUnityDenominator;
  std::int32_t nPanNum = kKvUnityDenominator / 2;
  std::int32_t nPanDen = kKvUnityDenominator;
  // The fader level of the host track, linear; the writer lays the track's clips under it.
  // nGainNum also carries a stereo track's balance, which the clips' gains already hold.
  float fVolume = 1.0f;
};

// The export's container of the tracks under construction; owns the list, not the tracks.
class CKvOmfTrackList : public IKvOmfTrackList {
 public:
  static CKvOmfTrackList* Create();

  CKvOmfTrackList();
  ~CKvOmfTrackList() override;

  CTList<CKvOmfTrack*>* pTracks;
};

class CKvOmf {
 public:
  CKvOmf();
  CKvOmf(const CKvOmf&) = delete;
  CKvOmf& operator=(const CKvOmf&) = delete;
  virtual ~CKvOmf();

  // Deletes every track of every track list (each track once, however often it is listed), then
  // the track lists; pTrackLists stays, empty.
  void DeleteAllTracks();

  // Writes the description as an OMF file at szOutputPath; 0 on success.
  omfErr_t Export();

  std::uint32_t nSampleRate = 0;
  std::uint16_t nEditRateNum = 0;  // frames per second x 100, or 30000 / 24000 over 1001
  std::int16_t nEditRateDen = 0;
  std::uint32_t bDropFrame = 0;
  std::uint32_t bEmbedMedia = 0;  // 1: audio copied into the OMF file; 0: referenced
  std::int32_t nStartOffset = 0;
  char szSessionName[kKvTextBytes] = {};
  char szOutputPath[kKvTextBytes] = {};
  std::string strMediaFolder;  // with its trailing separator
  std::uint32_t nTrackCount = 0;
  std::uint32_t nEventCount = 0;
  CTList<CTList<CKvOmfTrack*>*>* pTrackLists;
  CProgressDlg* pProgress = nullptr;  // not owned
  // The source channels (full path, channel) whose every frame the writer embedded; a source
  // may be deleted after an embedding export only when every channel the session plays is here.
  std::set<std::pair<std::string, std::int32_t>> embeddedSourceChannels;
  // Sources whose audio the written file lacks (not opened, or copied short of their header).
  std::set<std::string> sourcesWithoutAudio;
  // Some clips could not be written onto their tracks.
  bool bClipsLost = false;
  // Every embedded source (full path) as its copy found it when it began; none when its copies
  // found different files or states of it, or the file could not be told.
  std::map<std::string, std::optional<os::FileStamp>> copiedSources;
  // The file the writer put at the output path, as it stood there once put in place.
  std::optional<os::FileStamp> landedFile;
};
