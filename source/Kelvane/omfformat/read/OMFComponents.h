// The components of an imported track sequence. The track walk makes one per sequence element
// through COMFCpnt::Create, reads it, and lets it make its event once its successor is known.
#pragma once

#include <cstdint>
#include <string>

#include "Kelvane/omfformat/read/OMFComposition.h"
#include "common/Lists.h"

// Positions and lengths come from the file: sums of them wrap instead of overflowing.
inline std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

class COMFCpnt {
 public:
  COMFCpnt() = default;
  COMFCpnt(const COMFCpnt&) = delete;
  COMFCpnt& operator=(const COMFCpnt&) = delete;
  virtual ~COMFCpnt();

  // Reads m_hObject at `position`; returns how far the component advances the track.
  virtual std::int64_t Read(std::int64_t position, COMFCpnt* previous) = 0;
  // Called when the successor is known (null at the end); returns m_nStart + m_nLength.
  virtual std::int64_t MakeEvent(COMFCpnt* next, CKvOmfEvent** out) = 0;
  virtual std::int64_t MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                          ToolkitObject sequence) = 0;
  virtual std::int64_t GetFadeLength() { return 0; }
  virtual std::int64_t GetFadeType() { return 0; }
  virtual void SetControl(ToolkitObject control) { (void)control; }

  // A new, unread component for `object`, or null when the object yields none. A position of
  // -1 reads the object as an effect whatever its class.
  static COMFCpnt* Create(COMFTrackPrivate* track, std::int64_t position, ToolkitObject object);
  void LogComponent();
  bool IsSourceClip() const { return m_bIsSourceClip; }

  COMFTrackPrivate* m_pTrack = nullptr;
  ToolkitObject m_hObject = nullptr;
  ToolkitFile* m_hFile = nullptr;
  std::int64_t m_nReadPosition = 0;
  std::int64_t m_nStart = 0;
  std::int64_t m_nLength = 0;
  std::int64_t m_nFadeInLength = 0;
  std::int64_t m_nFadeOutLength = 0;
  ToolkitObject m_hDataKind = nullptr;
  std::uint8_t m_bStereo = 0;
  const char* m_pszKind = "";
  float m_fStartGain = 1.0f;
  float m_fEndGain = 1.0f;
  CMList<varyValues> m_gainList;
  CMList<varyValues> m_panList;
  float m_fStartPan = 0.5f;
  float m_fEndPan = 0.5f;

 protected:
  bool m_bIsSourceClip = false;
};

class COMFFiller : public COMFCpnt {
 public:
  std::int64_t Read(std::int64_t position, COMFCpnt* previous) override;
  std::int64_t MakeEvent(COMFCpnt* next, CKvOmfEvent** out) override;
  std::int64_t MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                  ToolkitObject sequence) override;
};

class COMFTransition : public COMFCpnt {
 public:
  ~COMFTransition() override;
  std::int64_t Read(std::int64_t position, COMFCpnt* previous) override;
  std::int64_t MakeEvent(COMFCpnt* next, CKvOmfEvent** out) override;
  std::int64_t MakeSequenceEvents(COMFCpnt* next, CKvOmfEvent** out, CKvOmfTrack* track,
                                  ToolkitObject sequence) override;
  std::int64_t GetFadeLength() override { return m_nLength; }
  std::int64_t GetFadeType() override { return m_nFadeType; }

  std::int64_t m_nCutPoint = 0;
  ToolkitObject m_hEffect = nullptr;
  std::int64_t m_nFadeType = 0;
  COMFCpnt* m_pEffect = nullptr;  // owned
};

class COMFEffect : public COMFCpnt {
 public:
  static constexpr int kMaxInputs = 2;

  ~COMFEffect() override;
  std::int64_t Read(std::int64_t position, COMFCpnt* previous) override;
  std::int64_t MakeEvent(COMFCpnt* next, CKvOmfEvent** out) override;
  std::int64_t MakeSequenceEvents(COMFCpnt*, CKvOmfEvent**, CKvOmfTrack*, ToolkitObject) override { return 0; }
  std::int64_t GetFadeType() override;

  ToolkitObject m_hDefinition = nullptr;
  std::string m_strEffectID;
  std::string m_strEffectName;
  std::string m_strEffectDescription;
  std::int32_t m_nInputCount = 0;
  ToolkitObject m_hInputs[kMaxInputs] = {};
  ToolkitObject m_hControl = nullptr;
  COMFCpnt* m_pInputs[kMaxInputs] = {};  // owned
  std::uint8_t m_bProcessed = 1;
};

// Reads a mono or stereo flag from a data kind.
std::uint8_t IsStereoDatakind(ToolkitFile* file, ToolkitObject datakind);
