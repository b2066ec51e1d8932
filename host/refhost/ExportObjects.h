// The in-memory export session: one object per item of an ExportSessionModel, built once, so that
// the same index always gives the same object; texts are fresh strings per call.
#pragma once

#include <memory>
#include <vector>

#include "refhost/BasicObjects.h"
#include "refhost/ExportModel.h"
#include "vesp/ExportSession.h"

namespace refhost {

// Keyframes get no objects of their own: the plug-in reads them by index through two out pointers
// and a bool result, so there is no reference to release per keyframe, only the one on this list.
class ExportKeyframesObject : public HostObject<vesp::ExportKeyframes> {
 public:
  // The list is taken by value and moved in, so the object does not depend on the model it was
  // built from staying alive.
  ExportKeyframesObject(HostContext& context, std::string path, std::vector<KeyframeModel> keyframes)
      : HostObject(context, std::move(path)), m_keyframes(std::move(keyframes)) {}
  std::int32_t GetCount() override;
  bool GetKeyframe(std::int32_t index, float* value, std::int64_t* position) override;

 private:
  std::vector<KeyframeModel> m_keyframes;
};

// Parameters are addressed by index and have no object of their own. Only their keyframes do,
// which is why GetKeyframes returns a counted interface while GetParameterValue fills an out
// pointer.
class ExportComponentObject : public HostObject<vesp::ExportComponent> {
 public:
  ExportComponentObject(HostContext& context, std::string path, ComponentModel model);
  vesp::String* GetComponentID() override;
  vesp::String* GetDisplayName() override;
  std::int32_t GetParameterCount() override;
  bool GetParameterValue(std::int32_t index, float* value) override;
  vesp::String* GetParameterName(std::int32_t index) override;
  vesp::ExportKeyframes* GetKeyframes(std::int32_t index) override;

 private:
  const ParameterModel* Parameter(std::int32_t index) const;
  ComponentModel m_model;
  // The null slots must stay, because the position is the parameter index. If only parameter 1 of
  // 3 has keyframes, the list is null, object, null; dropping the nulls would move the keyframes
  // to parameter 0.
  std::vector<ExportKeyframesObject*> m_keyframes;  // per parameter, null when it has none
};

class ExportFadeObject : public HostObject<vesp::ExportFade> {
 public:
  ExportFadeObject(HostContext& context, std::string path, FadeModel model)
      : HostObject(context, std::move(path)), m_model(model) {}
  std::int64_t GetStartTime() override;
  std::int64_t GetEndTime() override;

 private:
  FadeModel m_model;
};

class ExportClipObject : public HostObject<vesp::ExportClip> {
 public:
  ExportClipObject(HostContext& context, std::string path, ClipModel model);
  std::int32_t GetID() override;
  std::int32_t GetFileID() override;
  std::int64_t GetInPoint() override;
  std::int64_t GetDuration() override;
  std::int64_t GetStart() override;
  vesp::String* GetName() override;
  std::int32_t GetCrossFadeHeadClipID() override;
  std::int32_t GetCrossFadeTailClipID() override;
  vesp::ExportFade* GetFadeIn() override;
  vesp::ExportFade* GetFadeOut() override;
  vesp::ExportComponent* GetGainComponent() override;

 private:
  // Child objects take their models by value, so a change made here after construction would not
  // reach a fade or gain object already built.
  ClipModel m_model;
  ExportFadeObject* m_fadeIn = nullptr;
  ExportFadeObject* m_fadeOut = nullptr;
  ExportComponentObject* m_gain = nullptr;
};

class ExportTrackObject : public HostObject<vesp::ExportTrack> {
 public:
  ExportTrackObject(HostContext& context, std::string path, TrackModel model);
  std::int32_t GetKind() override;
  vesp::String* GetName() override;
  std::int32_t GetChannelCount() override;
  std::int32_t GetAutomationMode() override;
  std::int32_t GetClipCount() override;
  vesp::ExportClip* GetClip(std::int32_t index) override;
  vesp::ExportComponent* GetTrackComponent() override;
  vesp::ExportComponent* GetPanner() override;

 private:
  TrackModel m_model;
  // Plain pointers without ownership: an object made by HostContext::Make belongs to the context's
  // list, so a track must not delete its clips.
  std::vector<ExportClipObject*> m_clips;
  ExportComponentObject* m_trackComponent = nullptr;
  ExportComponentObject* m_panner = nullptr;
};

class SourceFileObject : public HostObject<vesp::SourceFile> {
 public:
  SourceFileObject(HostContext& context, std::string path, SourceFileModel model)
      : HostObject(context, std::move(path)), m_model(std::move(model)) {}
  std::int32_t GetID() override;
  std::int64_t GetSampleCount() override;
  vesp::String* GetPath() override;

 private:
  SourceFileModel m_model;
};

// Root of the export tree: source files and tracks hang from the session, clips and components
// from a track, fades and a gain component from a clip, and keyframes from a component.
class ExportSessionObject : public HostObject<vesp::ExportSession> {
 public:
  ExportSessionObject(HostContext& context, std::string path, ExportSessionModel model);
  vesp::MessageList* GetMessageList() override;
  // Tracked::NoteProgress exists for this call. Its answer depends on how many reports the run has
  // already had, not on the percentage passed in.
  std::uint8_t ReportProgress(std::uint32_t percent, std::uint32_t total, std::int32_t messageNumber,
                              const char16_t* text) override;
  vesp::String* GetName() override;
  std::int32_t GetSampleRate() override;
  std::int32_t GetBitDepth() override;
  std::int32_t GetSourceFileCount() override;
  vesp::SourceFile* GetSourceFile(std::int32_t index) override;
  std::int32_t GetTrackCount() override;
  vesp::ExportTrack* GetTrack(std::int32_t index) override;
  void GetTimeFormat(std::int32_t* timeFormat, std::int32_t* frameRate, std::uint8_t* ntsc, std::uint8_t* dropFrame,
                     std::int32_t* extra) override;
  std::int64_t GetStartOffset() override;
  float ConvertKeyframeValue(float hostValue) override;
  bool GetEmbedMedia() override;

  // The reference points into this object, and reading it leaves the counts and the journal
  // untouched.
  const ExportSessionModel& model() const { return m_model; }
  // The list GetMessageList hands out, whether or not it is handed out (null when absent).
  MessageListObject* messageList() const { return m_model.messageList ? m_messageList : nullptr; }

 private:
  ExportSessionModel m_model;
  // Read this through messageList(), which gives null whenever the model has no list, whatever is
  // stored here. TakeAudit compares its expected object by address, so it needs this very object.
  MessageListObject* m_messageList = nullptr;
  std::vector<SourceFileObject*> m_sourceFiles;
  // No destructor here follows these pointers, so the order in which the context frees parents and
  // children does not matter. One that did could reach a child already destroyed.
  std::vector<ExportTrackObject*> m_tracks;
};

}  // namespace refhost
