// The reader side of the media of an OMF file: one media object per master mob, one channel per
// master-mob track (or per clip of a track that holds a sequence). The composition side finds a
// clip's channel in the media records and reads its metrics, file and destination channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "Kelvane/omfmedia/MediaAccess.h"
#include "common/MediaInterfaces.h"
#include "omfi/OMTypes.h"

class MediaImportContext;
class COMFMediaObject;
class CProgressDlg;

struct RationalU32Pair {
  std::uint32_t numerator;
  std::uint32_t denominator;
};

// Embedded media: the samples lie in the OMF file and are read through the toolkit.
class COMFMediaChannel : public IMediaChannel {
 public:
  COMFMediaChannel() = default;
  ~COMFMediaChannel() override { delete m_pDestChannel; }

  double GetLength() override { return static_cast<double>(m_nLength); }
  double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  std::uint32_t GetBitsPerSample() override { return m_nBitsPerSample; }
  std::uint32_t GetChannelNumber() override { return m_nChannelNumber; }
  void OpenMedia() override;
  // Frames of interleaved samples; a closed or missing stream gives 0.
  std::uint32_t ReadSamples(std::uint32_t nSamples, void* pBuffer) override;
  // The same frames with the samples in the order the media stores them (`*bigEndian` says which),
  // for a caller that writes them in that order without turning them twice.
  std::uint32_t ReadStoredSamples(std::uint32_t nSamples, void* pBuffer, bool* bigEndian);
  // Bytes of each frame that ReadSamples counts: the channel's own depth and channel count.
  std::uint32_t ReadFrameBytes() const;
  void CloseMedia() override;
  std::int32_t CreateMediaFile() override { return 0; }
  std::int32_t WriteMediaData(std::uint32_t, const void*) override { return 0; }
  void CloseMediaFile() override {}
  std::string GetMobIDString() override;
  std::string GetName() override { return m_strName; }
  std::string GetSourceName() override { return m_strSourceName; }
  void SetMetrics(const mediaMetrics* pMetricsIn) override;
  void GetMetrics(mediaMetrics* pMetricsOut) override;

  virtual void Import();
  // 0 when done, skipped or only described; -1 when the converted file could not be made.
  virtual std::int32_t ConvertToAIFF();
  virtual void ImportTimecode();
  void SetSourceFileName(const char* text);

  ToolkitMedia* Media() const { return m_hMedia ? m_hMedia->get() : nullptr; }
  // The media folder text of the import.
  std::string MediaFolder() const;

  COMFMediaObject* m_pMediaObject = nullptr;
  ToolkitFile* m_hFile = nullptr;
  ToolkitObject m_hMasterMob = nullptr;
  ToolkitObject m_hSourceMob = nullptr;
  ToolkitObject m_hSegment = nullptr;
  std::uint32_t m_nTrackID = 0;
  ToolkitObject m_hTrack = nullptr;
  ToolkitObject m_hFileMob = nullptr;  // the source mob of the media: mob ID, timecode, locators
  std::string m_strName;
  std::string m_strSourceName;
  std::uint32_t m_nChannelNumber = 0;
  RationalU32Pair m_editRate{0, 1};
  Rational m_sampleRate{0, 1};
  IMediaChannel* m_pDestChannel = nullptr;  // owned
  MediaHandle m_hMedia;
  std::uint32_t m_nBitsPerSample = 16;
  std::uint32_t m_nBytesPerSample = 0;
  std::int32_t m_nSubChannels = 1;  // 1 by track, >1 through the mob chain, -2 by data kind, 0 none
  std::int64_t m_nLength = 0;
  std::int64_t m_nOrigin = 0;
  TimecodeValue m_timecode{0, 0, 30};
  mediaMetrics m_metrics;
  std::uint32_t m_bSkipConversion = 0;
  std::string m_strMediaFile;
  std::string m_strLocatorPath;
  std::uint32_t m_nOpenCount = 0;
  // A channel made for one clip of a master-mob track that holds a sequence plays the media of
  // that clip's mob, never the track's first clip's.
  ToolkitObject m_hClipMob = nullptr;
  std::uint32_t m_nClipTrackID = 0;

 protected:
  void ImportTimecodeAs(const char* failureText);

 private:
  // Little-endian samples when `storedBigEndian` is null, else as stored.
  std::uint32_t FetchFrames(std::uint32_t nSamples, void* pBuffer, bool* storedBigEndian);
};

class CWAVMediaChannel : public COMFMediaChannel {
 public:
  void OpenMedia() override;
  void Import() override;
  void ImportTimecode() override { ImportTimecodeAs("AIF Media Timecode Import Failed"); }
};

class CAIFMediaChannel : public COMFMediaChannel {
 public:
  void OpenMedia() override;
  std::uint32_t ReadSamples(std::uint32_t, void*) override { return 0; }
  void CloseMedia() override {}
  void Import() override;
  void ImportTimecode() override { ImportTimecodeAs("AIF Media Timecode Import Failed"); }
};

class CSDIIMediaChannel : public COMFMediaChannel {
 public:
  void OpenMedia() override;
  std::uint32_t ReadSamples(std::uint32_t nSamples, void* pBuffer) override;
  void CloseMedia() override {}
  void Import() override;
  void ImportTimecode() override { ImportTimecodeAs("SDII Media Timecode Import Failed"); }
};

// One master mob; owns its channels and its destination media object.
class COMFMediaObject : public IMediaObject {
 public:
  COMFMediaObject(MediaImportContext* owner, std::uint32_t ordinal, TimecodeValue timecode);
  ~COMFMediaObject() override;

  std::string GetName() override { return m_strName; }
  double GetLength() override { return static_cast<double>(m_nLength); }
  std::uint32_t GetNumChannels() override { return m_nChannels; }
  double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  void SetSampleRate(std::uint32_t nRate) override { m_sampleRate = {nRate, 1}; }
  std::uint32_t GetBitsPerSample() override { return m_nBitsPerSample; }
  IMediaChannel* AddChannel(IMediaChannel* pSource, const TimecodeValue* pTimecode, std::int32_t nFlag) override;
  std::uint32_t ImportFrom() override { return 0; }
  void Close() override {}
  std::uint32_t GetStatus() const { return m_nStatus; }
  void SetStatus(std::uint32_t status) { m_nStatus = status; }

  void Import(ToolkitFile* file, ToolkitObject masterMob, IMediaFormat* destination, const char* assetFolder,
              CProgressDlg* progress);
  COMFMediaChannel* CreateChannelForTrack(ToolkitObject masterMob, ToolkitObject track);
  // The import's progress object (where cancels are asked for), or null.
  CProgressDlg* OwnerProgress() const;

  MediaImportContext* m_pPrivate;  // the import's media state: records, caches, asset folder
  ToolkitFile* m_hFile = nullptr;
  ToolkitObject m_hMasterMob = nullptr;
  std::vector<COMFMediaChannel*> m_channels;  // owned
  std::uint32_t m_nTrackID = 0;
  std::string m_strName;
  RationalU32Pair m_editRate{0, 1};
  RationalU32Pair m_sampleRate{0, 1};
  std::uint32_t m_nBitsPerSample = 0;
  IMediaObject* m_pDestObject = nullptr;  // owned
  MediaHandle m_hMedia;                    // the current track's stream
  std::uint32_t m_nChannels = 0;
  std::int64_t m_nLength = 0;
  std::int64_t m_nOrigin = 0;
  std::uint32_t m_nOrdinal;
  TimecodeValue m_timecode;
  CProgressDlg* m_pProgress = nullptr;
  std::uint32_t m_nStatus = 0;
};

// One locator of a source mob's descriptor.
struct Locator {
  char kind[5] = {};
  std::string path;
};
// The path of a WAVE file among up to three locators: the longest, unless the first is a DOS
// locator whose path is a short name with '~' and a Unix locator follows.
std::string ChooseWaveLocatorPath(const std::vector<Locator>& locators);

// The five rates that the votes count, in counting order; 48000 wins ties.
class RateVote {
 public:
  void Count(std::uint32_t rate);
  std::uint32_t Winner() const;

 private:
  std::uint32_t m_counts[5] = {};
};
