// The state of one import: what the media pass works with (the open file, the media records that
// join clips to media channels, the media converted so far) and the list of track lists the
// import hands over.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kelvane/KvOMfI.h"
#include "Kelvane/omfcore/EffectNames.h"
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "Kelvane/timing/Rates.h"
#include "common/MediaInterfaces.h"
#include "Kelvane/omfformat/read/OMFMediaChannel.h"
#include "Kelvane/omfmedia/MediaImportContext.h"

class COMFComposition;
class COMFFormat;
class CProgressDlg;

// The media pass works on the MediaImportContext base; the rest is the composition side's.
class COMFFormatPrivate : public IKvOmfTrackList, public MediaImportContext {
 public:
  COMFFormatPrivate();
  ~COMFFormatPrivate() override;

  // Empties the three maps and deletes the media objects with their channels.
  void Clear();
  // Completes the media engine's context (asset folder, progress, the file's media data count) and
  // runs the media pass: one media object per master mob; false when none was loaded or it stopped.
  bool ImportMedia(IMediaFormat* destination, const char* assetFolder, CProgressDlg* progress);
  // The composition pass; hands over the list of track lists (one inner list per composition).
  KvTrackLists* ImportCompositions(IMediaFormat* destination, const char* omfFolder, const char* assetFolder,
                                   CProgressDlg* progress);

  bool IsRevision1x() const { return m_nRevision == kOmfRev1x || m_nRevision == kOmfRevIMA; }

  COMFFormat* m_pOwner = nullptr;
  // The owner's counts that the passes read and add to; the format object keeps them between its
  // passes and points these at them.
  const std::int32_t* m_pOwnerMediaDataCount = nullptr;
  std::int32_t* m_pOwnerStereoClipCount = nullptr;
  std::int32_t m_nRevision = kOmfRev2x;
  std::string m_strWritePath;
  std::string m_strCompositionName;
  std::string m_strWriterText;
  std::string m_strDefaultCompositionName;
  ToolkitObject m_hCompositionMob = nullptr;
  RationalU32 m_sampleRate{0, 1};
  COMFComposition* m_pComposition = nullptr;
  ToolkitObject m_hEffectDefs[kEffectDefCount] = {};
  ToolkitObject m_hSoundKind = nullptr;
  ToolkitObject m_hTimecodeKind = nullptr;
  TimecodeValue m_timecode{108000, 0, 30};
  KvTrackLists* m_pTrackList;
};

// The composition-mob name property of the file's revision; 123 gives an empty name, other failures raise.
std::string ReadCompositionMobName(COMFFormatPrivate& state, ToolkitObject mob);
