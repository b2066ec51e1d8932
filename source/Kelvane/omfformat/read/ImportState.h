// The state of one import: the open file, the media records that join clips to media channels,
// the media converted so far and the list of track lists the import hands over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/read/OMFMediaChannel.h"

// One media channel under one key. An empty record (null channel) counts as missing.
class COMFMediaRecord {
 public:
  virtual ~COMFMediaRecord() {}
  COMFMediaChannel* m_pChannel = nullptr;  // not owned
};

using MediaRecordMap = std::map<std::string, COMFMediaRecord>;

// What the header of an external AIFF file gave: its facts, or the error of an open that failed.
struct ExternalAiffHeader {
  std::uint32_t openError = 0;
  std::uint32_t samples = 0;
  std::uint32_t bits = 16;
  std::uint32_t rate = 0;
};

class COMFFormatPrivate : public IKvOmfTrackList {
 public:
  COMFFormatPrivate();
  ~COMFFormatPrivate() override;

  // Empties the three maps and deletes the media objects with their channels.
  void Clear();
  // The media pass: one media object per master mob; false when none was loaded or it stopped.
  bool ImportMedia(IMediaFormat* destination, const char* assetFolder, CProgressDlg* progress);
  // The composition pass; hands over the list of track lists (one inner list per composition).
  KvTrackLists* ImportCompositions(IMediaFormat* destination, const char* omfFolder, const char* assetFolder,
                                   CProgressDlg* progress);

  bool IsRevision1x() const { return m_nRevision == kOmfRev1x || m_nRevision == kOmfRevIMA; }

  COMFFormat* m_pOwner = nullptr;
  std::int32_t m_nRevision = kOmfRev2x;
  ToolkitFile* m_hFile = nullptr;
  std::string m_strWritePath;
  std::string m_strCompositionName;
  std::string m_strWriterText;
  std::string m_strDefaultCompositionName;
  MediaRecordMap m_recordsByName;
  MediaRecordMap m_recordsByMobID;
  MediaRecordMap m_recordsBySourceKey;
  // The media converted in this import, by file mob ID text: each is read and written once,
  // however many channels play it.
  std::map<std::string, std::string> m_convertedMedia;
  // External AIFF files looked at in this import, by path: the many clips that play one file
  // open it once.
  std::map<std::string, ExternalAiffHeader> m_externalAiff;
  bool m_bMediaWriteFailed = false;  // a converted file could not be created or written
  std::vector<COMFMediaObject*> m_mediaObjects;  // owned
  ToolkitObject m_hCompositionMob = nullptr;
  RationalU32 m_sampleRate{0, 1};
  COMFComposition* m_pComposition = nullptr;
  std::string m_strAssetFolder;
  ToolkitObject m_hEffectDefs[kEffectDefCount] = {};
  ToolkitObject m_hSoundKind = nullptr;
  ToolkitObject m_hTimecodeKind = nullptr;
  TimecodeValue m_timecode{108000, 0, 30};
  KvTrackLists* m_pTrackList;
};
