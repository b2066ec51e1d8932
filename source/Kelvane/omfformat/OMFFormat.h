// The OMF side of a conversion: the format object that owns the toolkit session and the helpers
// that the readers share. The import's own state lives in read/ImportState.h.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/KvOMfI.h"
#include "Kelvane/omfcore/EffectNames.h"
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "Kelvane/timing/Rates.h"
#include "Kelvane/timing/Timecode.h"
#include "common/MediaInterfaces.h"
#include "omfi/OMToolkit.h"

class CProgressDlg;
class COMFFormat;
class COMFComposition;
class COMFFormatPrivate;
struct COMFExportState;
struct ToolkitSimpleTrack;


// Live format objects (tests look at it).
std::uint32_t LiveFormatCount();

class COMFFormat : public IMediaFormat {
 public:
  COMFFormat();
  ~COMFFormat() override;

  std::string GetFormatText() override;
  IMediaComposition* CreateComposition(IMediaComposition* pSource, const char* pszFolder,
                                       const char* pszAssetFolder) override;
  IMediaObject* CreateMediaObject(IMediaObject* pSource, const char* pszAssetFolder) override;
  void Reserved() override;
  void SetTrackList(KvTrackLists* pTrackLists) override;

  // Writes a session description as an OMF file; 0 on success.
  virtual omfErr_t Export(const std::string& sessionName, const std::string& outputPath, KvTrackLists* trackLists);
  virtual bool Import(const char* path, const char* assetFolder, IMediaFormat* destination, const char* omfFolder,
                      const char* assetFolderAgain);
  // Opens the file for import and reads its revision, media counts and identification.
  virtual omfErr_t OpenForImport(const char* path);
  virtual std::int32_t Unnamed();
  virtual std::uint32_t IsAborted();
  virtual void SetAborted(std::uint32_t aborted);

  // The writer's steps on the running export (m_pExport while Export runs).
  omfErr_t AddGainPanNest(ToolkitSimpleTrack* track, ToolkitObject clip, omfLength_t length);
  omfErr_t AddClip(ToolkitSimpleTrack* track);
  omfErr_t AddSourceClip(ToolkitSimpleTrack* track, omfLength_t length);
  void AddGapFiller(omfLength_t length);
  omfErr_t DescribeMissingSource(ToolkitFile* file, ToolkitObject fileMob);
  COMFExportState* m_pExport = nullptr;

  CKvOmf* m_pOmf = nullptr;
  RationalU32 m_editRate{30, 1};
  RationalU32 m_sampleRate{0, 1};
  TimecodeValue m_timecode{108000, 0, 30};
  std::uint32_t m_bAborted = 0;
  CProgressDlg* m_pProgress = nullptr;
  COMFFormatPrivate* m_pPrivate = nullptr;
  std::string m_strSessionName;
  std::string m_strExportPath;
  std::int32_t m_nMediaDataCount = 0;
  ToolkitSession* m_pOpenSession = nullptr;
  std::int32_t m_nRevision = 0;
  std::int32_t m_nAiffMediaCount = 0;
  std::int32_t m_nSd2MediaCount = 0;
  std::int32_t m_nWaveMediaCount = 0;
  std::int32_t m_nStereoClipCount = 0;
  bool m_bNoMediaWritten = false;  // the last import had audio to convert and could write none of it
  char m_szCompanyName[512] = {};
  char m_szProductName[512] = {};
  ProductVersion m_productVersion{};
};

// Stops the format object's export, as the host's cancel does.
void OnExportCancel(COMFFormat* pomf);
