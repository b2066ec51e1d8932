// One clip of an imported sound track: a source clip, a nested scope or a selector. Reading it
// follows its reference down to the media channel that the media pass registered; making its
// event hands it to the destination track as an IMediaEvent.
#pragma once

#include "Kelvane/omfformat/read/OMFComponents.h"

class COMFSourceClip : public COMFCpnt, public IMediaEvent, public IMediaClipDetails {
 public:
  static constexpr int kMaxInputs = 3;

  COMFSourceClip() { m_bIsSourceClip = true; }
  ~COMFSourceClip() override;

  std::int64_t Read(std::int64_t position, COMFCpnt* previous) override;
  std::int64_t MakeEvent(COMFCpnt* next, CKvOmfEvent** out) override;
  std::int64_t MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                  ToolkitObject sequence) override;
  // One event per piece of `sequence` that the clip plays, from `inPoint` (edit units into the
  // sequence) on, each at its place and on its own piece's media; returns m_nStart + m_nLength.
  std::int64_t MakePieceEvents(COMFCpnt* next, CKvOmfTrack* track, ToolkitObject sequence, std::int64_t inPoint);
  virtual void SetReference(std::uint64_t value) { m_nReference = value; }

  // IMediaEvent
  IMediaChannel* GetChannel() override { return m_pChannel; }
  double GetLength() override { return static_cast<double>(m_nLength); }
  double GetFadeInLength() override { return m_nClipFadeInLength; }
  double GetFadeOutLength() override { return m_nClipFadeOutLength; }
  double GetStartGain() override { return m_fStartGain; }
  double GetEndGain() override { return m_fEndGain; }
  double GetPosition() override { return static_cast<double>(m_nStart); }
  std::int32_t Reserved() override { return 0; }
  double GetSourceOffset() override { return static_cast<double>(m_sourceRef.startTime); }

  // IMediaClipDetails
  double GetPreviousOverlap() override { return static_cast<double>(m_nFadeInLength); }
  double GetNextOverlap() override { return static_cast<double>(m_nFadeOutLength); }
  const CMList<varyValues>& GetGainPoints() override { return m_gainList; }
  const CMList<varyValues>& GetPanPoints() override { return m_panList; }
  std::string GetLocatorText() override { return m_pChannel ? m_pChannel->m_strLocatorPath : std::string(); }
  float GetLevel() override { return m_fLevel; }
  // A clip that refers to a master mob of its own, beside the one whose media it plays, is named
  // after it; every other clip keeps the name of its media.
  std::string GetClipName() override {
    return m_pChannel && m_hClipMasterMob && m_hClipMasterMob != m_pChannel->m_hMasterMob ? m_strClipName : std::string();
  }

  SourceRef m_sourceRef{};
  ToolkitObject m_hSourceMob = nullptr;
  std::int32_t m_nClipFadeInLength = 0;
  std::int32_t m_nClipFadeInType = 0;
  std::int32_t m_nClipFadeOutLength = 0;
  std::int32_t m_nClipFadeOutType = 0;
  COMFMediaChannel* m_pChannel = nullptr;  // not owned
  ToolkitObject m_hEffectDef = nullptr;
  std::int32_t m_nInputCount = 0;
  ToolkitObject m_hInputA = nullptr;
  ToolkitObject m_hInputB = nullptr;
  ToolkitObject m_hLevel = nullptr;
  COMFCpnt* m_pInputCpnt[kMaxInputs] = {};  // owned
  std::int64_t m_nSourceStart = -1;
  std::uint64_t m_nReference = 0;
  float m_fLevel = 1.0f;
  ToolkitObject m_hClipMasterMob = nullptr;  // the master mob the clip refers to directly
  std::string m_strClipName;                 // and its name  // the constant level of the clip's gain effect, beside any envelope

 private:
  struct PieceSavedState;
  void ReleaseInputs();
  void SetInput(int index, COMFCpnt* component);
  void ReadFades(ToolkitObject clip);
  // Media lookup: each key in `keys` (1 to 4) is tried while no channel was found.
  void LookUpMedia(const char* keys, const std::string& name);
  void LookUpNestedMedia(const std::string& name);
  void LogBeforeEvents(COMFCpnt* next);
  std::int64_t ReadNest();
  std::int64_t ReadTopLevelClip();
  bool TakeSelectorSegment(ToolkitObject selector, ToolkitObject* taken);
  void ReadEffectSlot(ToolkitObject effect);
  void ReadGainArguments(ToolkitObject effect, ToolkitIterator* slots);
  void ReadEffectRendering(ToolkitObject effect);
  void ReadVaryingValue(ToolkitObject value, CMList<varyValues>& list, float& start, float& end, bool gainTime);
  bool ReadConstantValue(ToolkitObject value, float& start, float& end);
  // Returns the reference read (the one held before when it cannot be read).
  SourceRef DescribeAndFollow(ToolkitObject clip, bool withLength, bool addStart, std::string* name);
  // Adds where a master mob's track starts in its media, given in that track's `rate`.
  void AddMasterStart(std::int64_t start, Rational rate);
  void AddMasterTrackStart(ToolkitObject master);
  // A clip's description, source mob, fades and stereo kind (with `namesClip`, also the master mob
  // that names the clip); returns the name of the source mob.
  std::string ReadClipHead(ToolkitObject clip, bool namesClip);
  // Each returns true when a channel was found and the final lookup is to be skipped.
  bool FirstPass(std::string& name);
  bool SecondPass(std::string& name);
  bool ResolveFromSequenceClip(ToolkitObject sequence, std::string& name);
  bool ResolveFromSourceClip(ToolkitObject segment, std::string& name, bool addStart);
  // The sound track of `mob` with the clip's source track ID; null when none.
  ToolkitObject FindSoundTrack(ToolkitObject mob);
};
