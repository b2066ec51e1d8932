// Host SDK: the objects of an import session, operations in the host's order.
#pragma once

#include "vesp/Basics.h"

namespace vesp {

// The import side runs the other way from the export side: the plug-in pushes values into host
// objects. The setters return nothing, so the caller gets no sign of a refused value and must
// check ranges before the call. As with the export interfaces, the declaration order fixes the
// virtual table slots.
class ImportKeyframes : public Object {
 public:
  virtual void AddKeyframe(float value, std::int64_t position, std::uint8_t a, std::uint8_t b) = 0;
};

class ImportComponent : public Object {
 public:
  virtual ImportKeyframes* GetKeyframes(std::int32_t index) = 0;
  virtual void SetComponentID(const char16_t* id) = 0;
  virtual void SetDisplayName(const char16_t* name) = 0;
  virtual void SetParameterName(std::int32_t index, const char16_t* name) = 0;
  virtual void SetParameterValue(std::int32_t index, float value) = 0;
};

class ImportFade : public Object {
 public:
  virtual void SetStartTime(std::int64_t time) = 0;
  virtual void SetEndTime(std::int64_t time) = 0;
  virtual void SetFadeType(std::int32_t type) = 0;
  virtual void SetCurveParameter(double value) = 0;
  virtual void SetCurveOption(std::int32_t option) = 0;
};

class ImportClip : public Object {
 public:
  virtual void SetMediaAssetID(std::int32_t id) = 0;
  virtual void SetStart(std::int64_t start) = 0;
  virtual void SetInPoint(std::int64_t inPoint) = 0;
  virtual void SetDuration(std::int64_t duration) = 0;
  // The result is a raw pointer, and the choice between Ref::Retain and Ref::Adopt decides who
  // pays for the last Release. Adopting a borrowed object gives back a reference that was never
  // taken; retaining an owned one leaks it.
  virtual ImportFade* CreateFadeIn() = 0;
  virtual void SetCrossFadeHeadClipID(std::int32_t id) = 0;
  virtual void SetCrossFadeTailClipID(std::int32_t id) = 0;
  virtual ImportFade* CreateFadeOut() = 0;
  virtual ImportComponent* GetGainComponent() = 0;
  virtual void SetName(const char16_t* name) = 0;
};

class ImportTrack : public Object {
 public:
  virtual void SetName(const char16_t* name) = 0;
  virtual void SetTrackOption(std::int32_t option) = 0;
  virtual void SetChannelCount(std::int32_t count) = 0;
  virtual void SetKind(std::int32_t kind) = 0;
  virtual void SetTrackNumber(std::int32_t number) = 0;
  virtual ImportComponent* GetPanner() = 0;
  virtual void SetPanAutomated(bool automated) = 0;
  virtual void SetAutomationMode(std::int32_t mode) = 0;
  // The range is given in doubles while AddKeyframe takes floats, so a value computed in double
  // can round when it is stored as a keyframe.
  virtual void SetEnvelopeRange(double low, double high) = 0;
  virtual ImportComponent* GetTrackComponent() = 0;
  virtual ImportClip* CreateClip(std::int32_t id) = 0;
};

class MediaAsset : public Object {
 public:
  virtual void SetPath(const char16_t* path) = 0;
};

class ImportSession : public Object {
 public:
  virtual MessageList* GetMessageList() = 0;
  // The signature is that of ExportSession::ReportProgress, where an answer of 0 means that the
  // user asked to stop.
  virtual std::uint8_t ReportProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                                      const char16_t* text) = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual void SetSampleRate(std::int32_t rate) = 0;
  virtual void SetChannelMode(std::int32_t mode) = 0;
  // The answer is borrowed: the host keeps it alive for the session.
  virtual MediaAsset* CreateMediaAsset(std::int32_t id) = 0;
  virtual ImportTrack* CreateTrack(std::int32_t id) = 0;
  virtual void SetTimeFormatState(std::int32_t timeFormat, std::int32_t tcFrameRate, bool ntsc, bool dropFrame,
                                  std::int32_t extra) = 0;
  virtual void CompleteImport(bool ok, double value) = 0;
  // The offset needs its 64 bits: at 48000 samples per second a signed 32-bit count runs out after
  // 2147483648 / 48000 = 44739 seconds, about 12.4 hours.
  virtual void SetStartOffset(std::int64_t samples) = 0;
  virtual String* GetAssetFolder() = 0;
  virtual float ConvertGainValue(float linear) = 0;
  // The argument and the answer are different kinds of thing: a bare text pointer goes in, a
  // counted String comes out, whose text lasts only as long as that String.
  virtual String* ResolveFileLocator(const char16_t* locator) = 0;
};

}  // namespace vesp
