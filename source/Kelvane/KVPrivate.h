// The in-house destination of an import: the OMF reader builds, through the media interfaces, one
// destination media object and channel per master mob and channel, and one composition with one
// track per sound track; the tracks turn source clips into neutral events in samples. At the end
// the format holds the list of track lists until the import driver has read it.
//
// Rates in hundredths are the in-house convention: 4410000 for 44100 Hz, 2997 for 29.97 fps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "Kelvane/KvOMfI.h"
#include "common/FileHelpers.h"
#include "common/MediaInterfaces.h"

class CKVComposition;
class CKVTrack;
class CKVMediaChannel;

inline constexpr std::uint32_t kKvDefaultSampleRate100 = 4410000;

// Deletes every neutral track of every inner list once with its events, then the inner lists,
// then the outer list.
void ReleaseTrackLists(KvTrackLists* pTrackLists);

// State shared by the format and everything it makes.
class CKVFormatPrivate {
 public:
  CKVFormatPrivate() = default;
  CKVFormatPrivate(const CKVFormatPrivate&) = delete;
  CKVFormatPrivate& operator=(const CKVFormatPrivate&) = delete;
  virtual ~CKVFormatPrivate();

  // Values of the last CreateComposition (or Import).
  std::string m_strPath;
  std::string m_strName;
  std::string m_strAssetFolder;
  std::vector<CKVComposition*> m_compositions;  // owned
  // Taken by every composition made from now on; each media object's ImportFrom replaces it.
  std::uint32_t m_nSampleRate100 = kKvDefaultSampleRate100;
};

class CKVFormat : public IMediaFormat {
 public:
  CKVFormat();
  ~CKVFormat() override;

  std::string GetFormatText() override;
  IMediaComposition* CreateComposition(IMediaComposition* pSource, const char* pszOmfFolder,
                                       const char* pszAssetFolder) override;
  IMediaObject* CreateMediaObject(IMediaObject* pSource, const char* pszAssetFolder) override;
  void Reserved() override;
  // Takes ownership of the list; null keeps the list held now.
  void SetTrackList(KvTrackLists* pTrackLists) override;

  virtual std::string GetImportText();
  // Walks a ";"-separated list of paths into the private state's path and name; always 1.
  virtual std::int32_t Import(const char* pszPathList);
  virtual std::string GetName();

  CKVFormatPrivate* m_pFormatPrivate;
  KvTrackLists* m_pTrackLists;
};

class CKVComposition : public IMediaComposition {
 public:
  CKVComposition(const std::string& name, const std::string& path, const std::string& assetFolder);
  ~CKVComposition() override;

  IMediaTrack* CreateTrack(IMediaTrack* pSource, CKvOmfTrack** ppTrack, std::uint32_t nDropFrame,
                           std::uint32_t nStartOffset) override;
  void Close() override;
  std::string GetName() override;
  CTList<CKvOmfTrack*>* DetachTrackList() override;
  void SetParentObj(void* pParent) override;
  IMediaTrack* FindTrack(const char* pszTrackName) override;
  // Case-insensitive (ASCII) on the whole name; false once the track list is handed over.
  bool HasTrack(const char* pszTrackName) override;
  void Import(IMediaComposition* pDestination, CProgressDlg* pProgress) override;

  void* m_pParentObj = nullptr;
  std::string m_strName;
  std::string m_strPath;
  std::string m_strAssetFolder;
  std::int16_t m_nTrackCount = 0;
  std::vector<CKVTrack*> m_tracks;  // owned
  CTList<CKvOmfTrack*>* m_pCompositionTracks;  // owned until DetachTrackList
  std::uint32_t m_nSampleRate100 = 0;
};

class CKVTrack : public IMediaTrack {
 public:
  CKVTrack() = default;

  // The neutral event of one source clip, in samples; null without a destination channel.
  CKvOmfEvent* AddEvent(IMediaEvent* pEvent, IMediaChannel* pDestinationChannel, const char* pszMediaPath) override;
  void Close() override;
  std::string GetName() override;
  double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator, std::uint32_t* pNominalFps) override;
  double GetLength() override;
  double GetStartTimecode() override;
  // The slot where the reader's track walks itself into a destination; nothing to do here.
  virtual void Import(IMediaTrack* pDestination, CKvOmfTrack* pTrack);

  // A position or length in the source track's edit units as samples at the track's rate.
  std::int32_t EditUnitsToSamples(double editUnits);

  CKVComposition* m_pComposition = nullptr;
  IMediaTrack* m_pSourceTrack = nullptr;
  std::string m_strName;
  std::uint32_t m_nSampleRate = 0;  // Hz
};

class CKVMediaObject : public IMediaObject {
 public:
  CKVMediaObject(IMediaObject* pSource, const char* pszAssetFolder, CKVFormatPrivate* pFormatPrivate);
  ~CKVMediaObject() override;

  std::string GetName() override;
  double GetLength() override;  // in units of 16 samples
  std::uint32_t GetNumChannels() override;
  double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  void SetSampleRate(std::uint32_t nRate) override;
  std::uint32_t GetBitsPerSample() override;
  IMediaChannel* AddChannel(IMediaChannel* pSource, const TimecodeValue* pTimecode, std::int32_t nFlag) override;
  std::uint32_t ImportFrom() override;
  void Close() override;
  virtual std::uint32_t GetSampleRateInt();
  virtual std::uint32_t GetSampleRate100();

  CKVFormatPrivate* m_pFormatPrivate;
  std::string m_strAssetFolder;
  IMediaObject* m_pSourceObject;
  std::string m_strName;
  std::int32_t m_nLength16 = 0;
  std::uint32_t m_nEditRate100 = 0;
  std::uint32_t m_nSampleRate100 = 0;
  std::uint32_t m_nSampleRate = 0;
  std::uint32_t m_nNumChannels = 0;
  CTList<CKVMediaChannel*> m_channels;  // not owned: each belongs to its source channel
  std::uint32_t m_nBitsPerSample = 0;
};

class CKVMediaChannel : public IMediaChannel {
 public:
  CKVMediaChannel(std::uint32_t nChannelNumber, IMediaChannel* pSource, CKVMediaObject* pMediaObject);
  ~CKVMediaChannel() override;

  double GetLength() override;  // in units of 16 samples
  double GetSampleRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator) override;
  std::uint32_t GetBitsPerSample() override;
  std::uint32_t GetChannelNumber() override;
  void OpenMedia() override;
  std::uint32_t ReadSamples(std::uint32_t nSamples, void* pBuffer) override;
  void CloseMedia() override;
  // Creates (or replaces) <media folder><mob ID>.aif; a failure is logged and later writes fail.
  std::int32_t CreateMediaFile() override;
  std::int32_t WriteMediaData(std::uint32_t nBytes, const void* pBuffer) override;
  void CloseMediaFile() override;
  std::string GetMobIDString() override;
  std::string GetName() override;
  std::string GetSourceName() override;
  void SetMetrics(const mediaMetrics* pMetricsIn) override;
  void GetMetrics(mediaMetrics* pMetricsOut) override;

  void SetMobIDString(const std::string& mobID);

  std::uint32_t m_nChannelNumber;
  IMediaChannel* m_pSourceChannel;
  CKVMediaObject* m_pMediaObject;
  std::string m_strName;
  std::int32_t m_nLength16 = 0;
  mediaMetrics m_metrics;
  std::uint32_t m_nSampleRate = 0;  // Hz
  std::uint32_t m_nBitsPerSample = 0;
  std::string m_strMobID;
  FileHandle m_hMediaFile = os::kNoFile;
};
