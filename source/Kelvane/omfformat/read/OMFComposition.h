// The OMF side's composition and track: a composition mob read into a destination composition,
// each of its sound tracks walked into a destination track and a neutral track.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfcore/EffectNames.h"
#include "Kelvane/omfcore/OMFHelpers.h"
#include "Kelvane/omfcore/RaiseOmfError.h"
#include "Kelvane/omfformat/read/ImportState.h"
#include "common/MediaInterfaces.h"

class COMFCpnt;

struct COMFCompositionRecord {
  COMFFormatPrivate* owner = nullptr;
  ToolkitFile* file = nullptr;
  ToolkitObject mob = nullptr;
  std::string name;
  std::uint32_t trackCount = 0;
  ToolkitObject currentTrack = nullptr;
  class COMFTrack* currentWriterTrack = nullptr;
  TimecodeValue timecode{108000, 0, 30};
};

// The state of one track while its sequence is walked.
struct ToolkitSimpleTrack;

struct COMFTrackPrivate {
  COMFCompositionRecord* composition = nullptr;
  IMediaTrack* destination = nullptr;
  ToolkitFile* file = nullptr;
  ToolkitObject mob = nullptr;
  ToolkitObject track = nullptr;
  ToolkitSimpleTrack* simpleTrack = nullptr;  // writer: the track being appended to
  Rational editRate{0, 1};
  std::string name;
  std::int64_t origin = 0;
  std::uint32_t trackID = 0;
  ToolkitObject segment = nullptr;
  std::int64_t length = 0;
  std::int64_t currentEnd = 0;
  std::int32_t componentCount = 0;
  CKvOmfTrack* neutral = nullptr;  // the neutral track receiving the events
  COMFCpnt* previous = nullptr;
  COMFCpnt* current = nullptr;
  std::uint32_t dropFrame = 0;

  COMFFormatPrivate& format() const { return *composition->owner; }
  bool Is1x() const { return composition->owner->IsRevision1x(); }
};

class COMFComposition : public IMediaComposition {
 public:
  COMFComposition(COMFFormatPrivate* owner, ToolkitFile* file, ToolkitObject mob, const std::string& name);
  ~COMFComposition() override;

  IMediaTrack* CreateTrack(IMediaTrack* pSource, CKvOmfTrack** ppTrack, std::uint32_t nDropFrame,
                           std::uint32_t nStartOffset) override;
  void Close() override;
  std::string GetName() override;
  CTList<CKvOmfTrack*>* DetachTrackList() override;
  void SetParentObj(void* pParent) override;
  IMediaTrack* FindTrack(const char* pszTrackName) override;
  bool HasTrack(const char* pszTrackName) override;
  void Import(IMediaComposition* pDestination, CProgressDlg* pProgress) override;
  std::uint32_t GetSessionSampleRate() override;

  COMFCompositionRecord* m_pRecord;
  std::uint32_t m_nTrackOrdinal = 0;
};

class COMFTrack : public IMediaTrack {
 public:
  explicit COMFTrack(COMFTrackPrivate* record);  // takes the record
  ~COMFTrack() override;

  CKvOmfEvent* AddEvent(IMediaEvent* pEvent, IMediaChannel* pDestinationChannel, const char* pszMediaPath) override;
  void Close() override;
  std::string GetName() override;
  double GetEditRate(std::uint32_t* pNumerator, std::uint32_t* pDenominator, std::uint32_t* pNominalFps) override;
  double GetLength() override;
  double GetStartTimecode() override;
  // Walks the track's sequence into the destination track and the neutral track.
  virtual void Import(IMediaTrack* pDestination, CKvOmfTrack* pTrack);

  CProgressDlg* m_pProgress = nullptr;
  COMFTrackPrivate* m_pRecord;
};

// The track-name rules of an import: rejected characters become '_', leading and trailing blanks 'x'.
std::string CleanTrackName(const std::string& name);
