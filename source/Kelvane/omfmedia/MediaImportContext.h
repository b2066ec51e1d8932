// What the media pass of one import works with: the reader builds it before the pass and reads
// the records afterwards, so the media engine never needs the reader's own state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kelvane/omfmedia/MediaRecords.h"
#include "omfi/OMToolkit.h"

class COMFMediaObject;
class CProgressDlg;
class IMediaFormat;

class MediaImportContext {
 public:
  MediaImportContext() = default;
  virtual ~MediaImportContext();
  MediaImportContext(const MediaImportContext&) = delete;
  MediaImportContext& operator=(const MediaImportContext&) = delete;

  // Empties the three maps and the caches and deletes the media objects with their channels.
  void ClearMedia();

  ToolkitFile* m_hFile = nullptr;
  std::string m_strAssetFolder;      // where converted audio goes
  std::int32_t m_nMediaDataCount = 0;  // media data objects of the file
  CProgressDlg* m_pProgress = nullptr;  // where cancels are asked for; may be null
  MediaRecordMap m_recordsByName;
  MediaRecordMap m_recordsByMobID;
  MediaRecordMap m_recordsBySourceKey;
  // The media converted in this import, by file mob ID text: each is read and written once,
  // however many channels play it.
  std::map<std::string, std::string> m_convertedMedia;
  // External AIFF files looked at in this import, by path: the many clips that play one file
  // open it once.
  std::map<std::string, ExternalAiffHeader> m_externalAiff;
  // Converted files written, and ones that could not be created or written.
  std::uint32_t m_nFilesWritten = 0;
  std::uint32_t m_nFilesNotWritten = 0;
  std::vector<COMFMediaObject*> m_mediaObjects;  // owned
};

// What the media pass answers: false when the file has no master mob, a media object stopped (an
// abort or a failed conversion) or a converted file could not be written; the rate most
// channels share, 48000 when none was counted.
struct MediaPassResult {
  bool complete = false;
  std::uint32_t sampleRate = 0;
};

// The media pass: one media object per master mob, its channels registered in the records.
MediaPassResult ImportMasterMobs(MediaImportContext& media, IMediaFormat* destination, TimecodeValue timecode);
