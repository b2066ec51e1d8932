// The in-memory import session: records every value the plug-in sets, in creation order.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "refhost/BasicObjects.h"
#include "refhost/ImportConfig.h"
#include "vesp/ImportSession.h"

namespace refhost {

// Arguments of one AddKeyframe call. The call fills it by position in a brace list, so the field
// order must match the order there.
struct AddedKeyframe {
  float value = 0.0f;
  std::int64_t position = 0;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
};

// One such object serves one parameter of one component; ImportComponentObject makes it when
// keyframes are first asked for.
class ImportKeyframesObject : public HostObject<vesp::ImportKeyframes> {
 public:
  using HostObject::HostObject;
  void AddKeyframe(float value, std::int64_t position, std::uint8_t a, std::uint8_t b) override;
  std::vector<AddedKeyframe> keyframes;
};

// Gathers what was said about one parameter index. An empty name or value means that its setter
// was not called for this index, even though another call created the record.
struct ParameterRecord {
  std::int32_t index = 0;
  std::optional<std::string> name;
  std::optional<float> value;
  ImportKeyframesObject* keyframes = nullptr;  // when GetKeyframes(index) was answered
};

// One class plays three parts: a clip's gain component, a track's panner and a track's fader. Only
// the path and the keyframes switch given at construction tell them apart.
class ImportComponentObject : public HostObject<vesp::ImportComponent> {
 public:
  // The switch is fixed for the object's life, so GetKeyframes cannot change from null to an
  // object between calls.
  ImportComponentObject(HostContext& context, std::string path, bool giveKeyframes)
      : HostObject(context, std::move(path)), m_giveKeyframes(giveKeyframes) {}
  vesp::ImportKeyframes* GetKeyframes(std::int32_t index) override;
  void SetComponentID(const char16_t* id) override;
  void SetDisplayName(const char16_t* name) override;
  void SetParameterName(std::int32_t index, const char16_t* name) override;
  void SetParameterValue(std::int32_t index, float value) override;

  std::optional<std::string> componentId;
  std::optional<std::string> displayName;
  std::vector<ParameterRecord> parameters;  // in order of first use

 private:
  // The reference points into the parameters vector and may dangle once another index is added, so
  // use it at once and do not store it.
  ParameterRecord& Parameter(std::int32_t index);
  bool m_giveKeyframes;
};

// Optional fields keep "set to 0" apart from "not set", which a plain number could not show.
struct FadeRecord {
  std::optional<std::int64_t> startTime, endTime;
  std::optional<std::int32_t> fadeType, curveOption;
  std::optional<double> curveParameter;
};

// Used for fade-ins and fade-outs alike; the owning clip's pointer and the path tell which one it
// is.
class ImportFadeObject : public HostObject<vesp::ImportFade> {
 public:
  using HostObject::HostObject;
  void SetStartTime(std::int64_t time) override;
  void SetEndTime(std::int64_t time) override;
  void SetFadeType(std::int32_t type) override;
  void SetCurveParameter(double value) override;
  void SetCurveOption(std::int32_t option) override;
  FadeRecord record;
};

// Links to assets and to cross-faded clips are kept as ids, not pointers, so creation order does
// not matter.
class ImportClipObject : public HostObject<vesp::ImportClip> {
 public:
  ImportClipObject(HostContext& context, std::string path, std::int32_t id, const ClipParts& parts)
      : HostObject(context, std::move(path)), id(id), m_parts(parts) {}
  void SetMediaAssetID(std::int32_t id) override;
  void SetStart(std::int64_t start) override;
  void SetInPoint(std::int64_t inPoint) override;
  void SetDuration(std::int64_t duration) override;
  vesp::ImportFade* CreateFadeIn() override;
  void SetCrossFadeHeadClipID(std::int32_t id) override;
  void SetCrossFadeTailClipID(std::int32_t id) override;
  vesp::ImportFade* CreateFadeOut() override;
  vesp::ImportComponent* GetGainComponent() override;
  void SetName(const char16_t* name) override;

  // The id the plug-in chose. It need not be unique, so a search by id may match several clips.
  std::int32_t id;
  std::optional<std::int32_t> mediaAssetId;
  // Kept exactly as passed, with no check of sign or range; empty until set.
  std::optional<std::int64_t> start, inPoint, duration;
  std::optional<std::string> name;
  std::optional<std::int32_t> crossFadeHeadClipId, crossFadeTailClipId;
  // Null until CreateFadeIn first succeeds, so a null pointer means either that no fade was
  // requested or that the model refuses them.
  ImportFadeObject* fadeIn = nullptr;
  ImportFadeObject* fadeOut = nullptr;
  ImportComponentObject* gainComponent = nullptr;

 private:
  // A copy, so unlike a track the clip does not need the session's model to stay alive for this.
  ClipParts m_parts;
};

class ImportTrackObject : public HostObject<vesp::ImportTrack> {
 public:
  // Both the model and the counter are borrowed from the session, not copied, and must stay at the
  // same address while the track is in use.
  ImportTrackObject(HostContext& context, std::string path, std::int32_t id, const ImportSessionModel& model,
                    std::int32_t* clipCalls)
      : HostObject(context, std::move(path)), id(id), m_model(model), m_clipCalls(clipCalls) {}
  void SetName(const char16_t* name) override;
  void SetTrackOption(std::int32_t option) override;
  void SetChannelCount(std::int32_t count) override;
  void SetKind(std::int32_t kind) override;
  void SetTrackNumber(std::int32_t number) override;
  vesp::ImportComponent* GetPanner() override;
  void SetPanAutomated(bool automated) override;
  void SetAutomationMode(std::int32_t mode) override;
  void SetEnvelopeRange(double low, double high) override;
  vesp::ImportComponent* GetTrackComponent() override;
  vesp::ImportClip* CreateClip(std::int32_t id) override;

  std::int32_t id;
  std::optional<std::string> name;
  std::optional<std::int32_t> trackOption, channelCount, kind, trackNumber;
  std::optional<bool> panAutomated;
  // Holds the whole history of SetAutomationMode calls, where the optional fields hold just the
  // latest value.
  std::vector<std::int32_t> automationModes;
  std::optional<std::pair<double, double>> envelopeRange;
  ImportComponentObject* panner = nullptr;
  ImportComponentObject* fader = nullptr;
  std::vector<ImportClipObject*> clips;  // creation order

 private:
  const ImportSessionModel& m_model;
  std::int32_t* m_clipCalls;
};

// Clips refer to an asset by number. The path is stored as the plug-in gave it, without passing
// through ResolveLocatorText.
class MediaAssetObject : public HostObject<vesp::MediaAsset> {
 public:
  MediaAssetObject(HostContext& context, std::string path, std::int32_t id)
      : HostObject(context, std::move(path)), id(id) {}
  void SetPath(const char16_t* path) override;
  std::int32_t id;
  std::optional<std::string> filePath;
};

// The five arguments of SetTimeFormatState, filled by position and replaced together, so a later
// call leaves no value from an earlier one.
struct TimeFormatState {
  std::int32_t timeFormat = 0, frameRate = 0;
  bool ntsc = false, dropFrame = false;
  std::int32_t extra = 0;
};

// Root of the recorded tree: assets and tracks hang from it, clips from the tracks. Tests of an
// import can read the public fields, where an empty optional means that the call did not come.
class ImportSessionObject : public HostObject<vesp::ImportSession> {
 public:
  // Takes the model by value and keeps it, so the caller's later changes have no effect on this
  // session.
  ImportSessionObject(HostContext& context, std::string path, ImportSessionModel model);
  vesp::MessageList* GetMessageList() override;
  std::uint8_t ReportProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                              const char16_t* text) override;
  void SetDescription(const char16_t* text) override;
  void SetSampleRate(std::int32_t rate) override;
  void SetChannelMode(std::int32_t mode) override;
  vesp::MediaAsset* CreateMediaAsset(std::int32_t id) override;
  vesp::ImportTrack* CreateTrack(std::int32_t id) override;
  void SetTimeFormatState(std::int32_t timeFormat, std::int32_t tcFrameRate, bool ntsc, bool dropFrame,
                          std::int32_t extra) override;
  void CompleteImport(bool ok, double value) override;
  void SetStartOffset(std::int64_t samples) override;
  vesp::String* GetAssetFolder() override;
  float ConvertGainValue(float linear) override;
  vesp::String* ResolveFileLocator(const char16_t* locator) override;

  const ImportSessionModel& model() const { return m_model; }
  // Applies the model's switch in one place; GetMessageList answers through it, so host code and
  // plug-in see the same null.
  MessageListObject* messageList() const { return m_model.messageList ? m_messageList : nullptr; }

  std::optional<std::string> description;
  std::optional<std::int32_t> sampleRate, channelMode;
  std::optional<TimeFormatState> timeFormatState;
  std::optional<std::int64_t> startOffset;
  // Empty means CompleteImport was not called, which differs from a call that reported false.
  std::optional<std::pair<bool, double>> completeImport;
  std::vector<MediaAssetObject*> mediaAssets;  // creation order
  std::vector<ImportTrackObject*> tracks;      // creation order, duplicates kept

 private:
  ImportSessionModel m_model;
  MessageListObject* m_messageList = nullptr;
  // Counts CreateTrack calls, refused ones included, and is compared with the model's list of
  // refused calls.
  std::int32_t m_trackCalls = 0;
  std::int32_t m_clipCalls = 0;
};

}  // namespace refhost
