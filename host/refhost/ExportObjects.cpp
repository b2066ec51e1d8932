#include "refhost/ExportObjects.h"

#include "refhost/HostText.h"

namespace refhost {

namespace {

std::string Indexed(const std::string& path, const char* member, std::size_t index) {
  return path + "." + member + "[" + std::to_string(index) + "]";
}

template <class T>
T* At(const std::vector<T*>& items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return items[static_cast<std::size_t>(index)];
}

std::string Answer(const Tracked* object) { return object ? object->path() : "null"; }
std::string Answer(const vesp::String* text, const std::optional<std::string>& utf8) {
  return text ? QuoteForJournal(*utf8) : "null";
}

}  // namespace

std::int32_t ExportKeyframesObject::GetCount() {
  auto n = static_cast<std::int32_t>(m_keyframes.size());
  Note("GetCount", {}, std::to_string(n));
  return n;
}

bool ExportKeyframesObject::GetKeyframe(std::int32_t index, float* value, std::int64_t* position) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_keyframes.size()) {
    Note("GetKeyframe", std::to_string(index), "false");
    return false;
  }
  const KeyframeSpec& k = m_keyframes[static_cast<std::size_t>(index)];
  if (value) *value = k.value;
  if (position) *position = k.position;
  Note("GetKeyframe", std::to_string(index), "true, " + NumberText(k.value) + ", " + std::to_string(k.position));
  return true;
}

ExportComponentObject::ExportComponentObject(HostContext& context, std::string path, ComponentSpec spec)
    : HostObject(context, std::move(path)), m_spec(std::move(spec)) {
  for (std::size_t i = 0; i < m_spec.parameters.size(); ++i) {
    const auto& keyframes = m_spec.parameters[i].keyframes;
    m_keyframes.push_back(keyframes ? context.Make<ExportKeyframesObject>(Indexed(this->path(), "keyframes", i),
                                                                          *keyframes)
                                    : nullptr);
  }
}

const ParameterSpec* ExportComponentObject::Parameter(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_spec.parameters.size()) return nullptr;
  return &m_spec.parameters[static_cast<std::size_t>(index)];
}

vesp::String* ExportComponentObject::GetComponentID() {
  vesp::String* s = MakeString(context(), path() + ".componentId", m_spec.componentId);
  Note("GetComponentID", {}, Answer(s, m_spec.componentId));
  return s;
}

vesp::String* ExportComponentObject::GetDisplayName() {
  vesp::String* s = MakeString(context(), path() + ".displayName", m_spec.displayName);
  Note("GetDisplayName", {}, Answer(s, m_spec.displayName));
  return s;
}

std::int32_t ExportComponentObject::GetParameterCount() {
  auto n = static_cast<std::int32_t>(m_spec.parameters.size());
  Note("GetParameterCount", {}, std::to_string(n));
  return n;
}

bool ExportComponentObject::GetParameterValue(std::int32_t index, float* value) {
  const ParameterSpec* p = Parameter(index);
  bool given = p && p->value;
  if (given && value) *value = *p->value;
  Note("GetParameterValue", std::to_string(index), given ? "true, " + NumberText(*p->value) : "false");
  return given;
}

vesp::String* ExportComponentObject::GetParameterName(std::int32_t index) {
  const ParameterSpec* p = Parameter(index);
  std::optional<std::string> name = p ? p->name : std::nullopt;
  vesp::String* s = MakeString(context(), Indexed(path(), "parameterName", static_cast<std::size_t>(index)), name);
  Note("GetParameterName", std::to_string(index), Answer(s, name));
  return s;
}

vesp::ExportKeyframes* ExportComponentObject::GetKeyframes(std::int32_t index) {
  ExportKeyframesObject* k = At(m_keyframes, index);
  Note("GetKeyframes", std::to_string(index), Answer(k));
  return k;
}

std::int64_t ExportFadeObject::GetStartTime() {
  Note("GetStartTime", {}, std::to_string(m_spec.startTime));
  return m_spec.startTime;
}

std::int64_t ExportFadeObject::GetEndTime() {
  Note("GetEndTime", {}, std::to_string(m_spec.endTime));
  return m_spec.endTime;
}

ExportClipObject::ExportClipObject(HostContext& context, std::string path, ClipSpec spec)
    : HostObject(context, std::move(path)), m_spec(std::move(spec)) {
  if (m_spec.fadeIn) m_fadeIn = context.Make<ExportFadeObject>(this->path() + ".fadeIn", *m_spec.fadeIn);
  if (m_spec.fadeOut) m_fadeOut = context.Make<ExportFadeObject>(this->path() + ".fadeOut", *m_spec.fadeOut);
  if (m_spec.gainComponent)
    m_gain = context.Make<ExportComponentObject>(this->path() + ".gainComponent", *m_spec.gainComponent);
}

std::int32_t ExportClipObject::GetID() {
  Note("GetID", {}, std::to_string(m_spec.id));
  return m_spec.id;
}
std::int32_t ExportClipObject::GetFileID() {
  Note("GetFileID", {}, std::to_string(m_spec.fileId));
  return m_spec.fileId;
}
std::int64_t ExportClipObject::GetInPoint() {
  Note("GetInPoint", {}, std::to_string(m_spec.inPoint));
  return m_spec.inPoint;
}
std::int64_t ExportClipObject::GetDuration() {
  Note("GetDuration", {}, std::to_string(m_spec.duration));
  return m_spec.duration;
}
std::int64_t ExportClipObject::GetStart() {
  Note("GetStart", {}, std::to_string(m_spec.start));
  return m_spec.start;
}
vesp::String* ExportClipObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_spec.name);
  Note("GetName", {}, Answer(s, m_spec.name));
  return s;
}
std::int32_t ExportClipObject::GetCrossFadeHeadClipID() {
  Note("GetCrossFadeHeadClipID", {}, std::to_string(m_spec.crossFadeHeadClipId));
  return m_spec.crossFadeHeadClipId;
}
std::int32_t ExportClipObject::GetCrossFadeTailClipID() {
  Note("GetCrossFadeTailClipID", {}, std::to_string(m_spec.crossFadeTailClipId));
  return m_spec.crossFadeTailClipId;
}
vesp::ExportFade* ExportClipObject::GetFadeIn() {
  Note("GetFadeIn", {}, Answer(m_fadeIn));
  return m_fadeIn;
}
vesp::ExportFade* ExportClipObject::GetFadeOut() {
  Note("GetFadeOut", {}, Answer(m_fadeOut));
  return m_fadeOut;
}
vesp::ExportComponent* ExportClipObject::GetGainComponent() {
  Note("GetGainComponent", {}, Answer(m_gain));
  return m_gain;
}

ExportTrackObject::ExportTrackObject(HostContext& context, std::string path, TrackSpec spec)
    : HostObject(context, std::move(path)), m_spec(std::move(spec)) {
  for (std::size_t i = 0; i < m_spec.clips.size(); ++i) {
    const auto& clip = m_spec.clips[i];
    m_clips.push_back(clip ? context.Make<ExportClipObject>(Indexed(this->path(), "clips", i), *clip) : nullptr);
  }
  if (m_spec.trackComponent)
    m_trackComponent = context.Make<ExportComponentObject>(this->path() + ".trackComponent", *m_spec.trackComponent);
  if (m_spec.panner) m_panner = context.Make<ExportComponentObject>(this->path() + ".panner", *m_spec.panner);
}

std::int32_t ExportTrackObject::GetKind() {
  Note("GetKind", {}, std::to_string(m_spec.kind));
  return m_spec.kind;
}
vesp::String* ExportTrackObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_spec.name);
  Note("GetName", {}, Answer(s, m_spec.name));
  return s;
}
std::int32_t ExportTrackObject::GetChannelCount() {
  Note("GetChannelCount", {}, std::to_string(m_spec.channelCount));
  return m_spec.channelCount;
}
std::int32_t ExportTrackObject::GetAutomationMode() {
  Note("GetAutomationMode", {}, std::to_string(m_spec.automationMode));
  return m_spec.automationMode;
}
std::int32_t ExportTrackObject::GetClipCount() {
  auto n = static_cast<std::int32_t>(m_clips.size());
  Note("GetClipCount", {}, std::to_string(n));
  return n;
}
vesp::ExportClip* ExportTrackObject::GetClip(std::int32_t index) {
  ExportClipObject* c = At(m_clips, index);
  Note("GetClip", std::to_string(index), Answer(c));
  return c;
}
vesp::ExportComponent* ExportTrackObject::GetTrackComponent() {
  Note("GetTrackComponent", {}, Answer(m_trackComponent));
  return m_trackComponent;
}
vesp::ExportComponent* ExportTrackObject::GetPanner() {
  Note("GetPanner", {}, Answer(m_panner));
  return m_panner;
}

std::int32_t SourceFileObject::GetID() {
  Note("GetID", {}, std::to_string(m_spec.id));
  return m_spec.id;
}
std::int64_t SourceFileObject::GetSampleCount() {
  Note("GetSampleCount", {}, std::to_string(m_spec.sampleCount));
  return m_spec.sampleCount;
}
vesp::String* SourceFileObject::GetPath() {
  vesp::String* s = MakeString(context(), path() + ".path", m_spec.path);
  Note("GetPath", {}, Answer(s, m_spec.path));
  return s;
}

ExportSessionObject::ExportSessionObject(HostContext& context, std::string path, ExportSessionSpec spec)
    : HostObject(context, std::move(path)), m_spec(std::move(spec)) {
  m_messageList = context.Make<MessageListObject>(this->path() + ".messageList");
  context.progressScript() = m_spec.progress;
  for (std::size_t i = 0; i < m_spec.sourceFiles.size(); ++i) {
    const auto& file = m_spec.sourceFiles[i];
    m_sourceFiles.push_back(file ? context.Make<SourceFileObject>(Indexed(this->path(), "sourceFiles", i), *file)
                                 : nullptr);
  }
  for (std::size_t i = 0; i < m_spec.tracks.size(); ++i) {
    const auto& track = m_spec.tracks[i];
    m_tracks.push_back(track ? context.Make<ExportTrackObject>(Indexed(this->path(), "tracks", i), *track) : nullptr);
  }
}

vesp::MessageList* ExportSessionObject::GetMessageList() {
  MessageListObject* list = messageList();
  Note("GetMessageList", {}, Answer(list));
  return list;
}

std::uint8_t ExportSessionObject::ReportProgress(std::uint32_t percent, std::uint32_t total,
                                                 std::int32_t messageNumber, const char16_t* text) {
  std::uint8_t answer = context().Progress(percent, total, messageNumber, text);
  Note("ReportProgress",
       std::to_string(percent) + ", " + std::to_string(total) + ", " + std::to_string(messageNumber) + ", " +
           QuoteForJournal(text),
       std::to_string(answer));
  return answer;
}

vesp::String* ExportSessionObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_spec.name);
  Note("GetName", {}, Answer(s, m_spec.name));
  return s;
}
std::int32_t ExportSessionObject::GetSampleRate() {
  Note("GetSampleRate", {}, std::to_string(m_spec.sampleRate));
  return m_spec.sampleRate;
}
std::int32_t ExportSessionObject::GetBitDepth() {
  Note("GetBitDepth", {}, std::to_string(m_spec.bitDepth));
  return m_spec.bitDepth;
}
std::int32_t ExportSessionObject::GetSourceFileCount() {
  auto n = static_cast<std::int32_t>(m_sourceFiles.size());
  Note("GetSourceFileCount", {}, std::to_string(n));
  return n;
}
vesp::SourceFile* ExportSessionObject::GetSourceFile(std::int32_t index) {
  SourceFileObject* f = At(m_sourceFiles, index);
  Note("GetSourceFile", std::to_string(index), Answer(f));
  return f;
}
std::int32_t ExportSessionObject::GetTrackCount() {
  auto n = static_cast<std::int32_t>(m_tracks.size());
  Note("GetTrackCount", {}, std::to_string(n));
  return n;
}
vesp::ExportTrack* ExportSessionObject::GetTrack(std::int32_t index) {
  ExportTrackObject* t = At(m_tracks, index);
  Note("GetTrack", std::to_string(index), Answer(t));
  return t;
}
void ExportSessionObject::GetTimeFormat(std::int32_t* timeFormat, std::int32_t* frameRate, std::uint8_t* ntsc,
                                        std::uint8_t* dropFrame, std::int32_t* extra) {
  const TimeFormatSpec& f = m_spec.timeFormat;
  if (timeFormat) *timeFormat = f.timeFormat;
  if (frameRate) *frameRate = f.frameRate;
  if (ntsc) *ntsc = f.ntsc ? 1 : 0;
  if (dropFrame) *dropFrame = f.dropFrame ? 1 : 0;
  if (extra) *extra = f.extra;
  Note("GetTimeFormat", {},
       std::to_string(f.timeFormat) + ", " + std::to_string(f.frameRate) + ", " + (f.ntsc ? "1" : "0") + ", " +
           (f.dropFrame ? "1" : "0") + ", " + std::to_string(f.extra));
}
std::int64_t ExportSessionObject::GetStartOffset() {
  Note("GetStartOffset", {}, std::to_string(m_spec.startOffset));
  return m_spec.startOffset;
}
float ExportSessionObject::ConvertKeyframeValue(float hostValue) {
  float linear = KeyframeValueToLinear(m_spec.keyframeValueScale, hostValue);
  Note("ConvertKeyframeValue", NumberText(hostValue), NumberText(linear));
  return linear;
}
bool ExportSessionObject::GetEmbedMedia() {
  Note("GetEmbedMedia", {}, m_spec.embedMedia ? "true" : "false");
  return m_spec.embedMedia;
}

}  // namespace refhost
