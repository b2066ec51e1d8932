/*
 * Plays the host's side of an export by answering calls from a model filled in beforehand. The
 * constructors build the whole tree of child objects at once, from the session through tracks and
 * clips down to keyframes, and give each child a path made from its parent's. The getters then
 * look up the prepared answer, journal the call with that answer through Note, and return it. An
 * absent optional becomes a null answer, and lists keep a null slot for each absent entry so that
 * object and model indexes agree.
 */
#include "refhost/ExportObjects.h"

#include "refhost/HostText.h"

namespace refhost {

namespace {

// Makes the path of a list entry: path "s", member "clips" and index 3 give "s.clips[3]".
std::string Indexed(const std::string& path, const char* member, std::size_t index) {
  return path + "." + member + "[" + std::to_string(index) + "]";
}

// Null has two meanings here: the index is out of range, or the slot itself holds null. The
// callers pass both on alike, so a bad index is answered and journalled, not treated as an error.
template <class T>
T* At(const std::vector<T*>& items, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
  return items[static_cast<std::size_t>(index)];
}

// Objects are journalled by path, so an answer in one journal line can be matched with later calls
// on that same object.
std::string Answer(const Tracked* object) { return object ? object->path() : "null"; }
// A text that is not null needs `utf8` to hold a value, because it is dereferenced for the
// journal. The getters keep to this by passing the same optional from which they made the string.
std::string Answer(const vesp::String* text, const std::optional<std::string>& utf8) {
  return text ? QuoteForJournal(*utf8) : "null";
}

}  // namespace

std::int32_t ExportKeyframesObject::GetCount() {
  auto n = static_cast<std::int32_t>(m_keyframes.size());
  Note("GetCount", {}, std::to_string(n));
  return n;
}

// On a bad index the outputs are left untouched, so the caller must look at the return value
// before using them.
bool ExportKeyframesObject::GetKeyframe(std::int32_t index, float* value, std::int64_t* position) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_keyframes.size()) {
    Note("GetKeyframe", std::to_string(index), "false");
    return false;
  }
  const KeyframeModel& k = m_keyframes[static_cast<std::size_t>(index)];
  // Either output may be null if the caller doesn't want it. The journal line below still shows
  // both values, since it is made from the model and not from the outputs.
  if (value) *value = k.value;
  if (position) *position = k.position;
  Note("GetKeyframe", std::to_string(index), "true, " + NumberText(k.value) + ", " + std::to_string(k.position));
  return true;
}

// The parameter `path` hides the method of that name and has already been moved into the base,
// which is why the body asks this->path().
ExportComponentObject::ExportComponentObject(HostContext& context, std::string path, ComponentModel model)
    : HostObject(context, std::move(path)), m_model(std::move(model)) {
  for (std::size_t i = 0; i < m_model.parameters.size(); ++i) {
    // One slot is added for each parameter, null where it has no keyframes, so GetKeyframes can
    // use the parameter index directly. An empty keyframe list still gets an object, whose
    // GetCount answers 0.
    const auto& keyframes = m_model.parameters[i].keyframes;
    m_keyframes.push_back(keyframes ? context.Make<ExportKeyframesObject>(Indexed(this->path(), "keyframes", i),
                                                                          *keyframes)
                                    : nullptr);
  }
}

// The pointer leads into m_model and holds as long as the parameter list is not changed. Null
// means the index is out of range.
const ParameterModel* ExportComponentObject::Parameter(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_model.parameters.size()) return nullptr;
  return &m_model.parameters[static_cast<std::size_t>(index)];
}

// The string is made anew at each call and no pointer to it is kept here, unlike the child
// objects, which are made once and returned again and again.
vesp::String* ExportComponentObject::GetComponentID() {
  vesp::String* s = MakeString(context(), path() + ".componentId", m_model.componentId);
  Note("GetComponentID", {}, Answer(s, m_model.componentId));
  return s;
}

vesp::String* ExportComponentObject::GetDisplayName() {
  vesp::String* s = MakeString(context(), path() + ".displayName", m_model.displayName);
  Note("GetDisplayName", {}, Answer(s, m_model.displayName));
  return s;
}

std::int32_t ExportComponentObject::GetParameterCount() {
  auto n = static_cast<std::int32_t>(m_model.parameters.size());
  Note("GetParameterCount", {}, std::to_string(n));
  return n;
}

bool ExportComponentObject::GetParameterValue(std::int32_t index, float* value) {
  const ParameterModel* p = Parameter(index);
  // False covers both an index out of range and a parameter without a value; `*value` is then left
  // alone. With a null `value` the answer is still true, so a caller can ask merely whether there
  // is one.
  bool given = p && p->value;
  if (given && value) *value = *p->value;
  Note("GetParameterValue", std::to_string(index), given ? "true, " + NumberText(*p->value) : "false");
  return given;
}

vesp::String* ExportComponentObject::GetParameterName(std::int32_t index) {
  const ParameterModel* p = Parameter(index);
  // An index out of range and a parameter without a name lead to the same empty optional, and so
  // to the same answer.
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
  Note("GetStartTime", {}, std::to_string(m_model.startTime));
  return m_model.startTime;
}

std::int64_t ExportFadeObject::GetEndTime() {
  Note("GetEndTime", {}, std::to_string(m_model.endTime));
  return m_model.endTime;
}

// Makes the fades and the gain component only where the model has them; otherwise the member
// pointers stay as the class initialises them and the getters answer with that.
ExportClipObject::ExportClipObject(HostContext& context, std::string path, ClipModel model)
    : HostObject(context, std::move(path)), m_model(std::move(model)) {
  if (m_model.fadeIn) m_fadeIn = context.Make<ExportFadeObject>(this->path() + ".fadeIn", *m_model.fadeIn);
  if (m_model.fadeOut) m_fadeOut = context.Make<ExportFadeObject>(this->path() + ".fadeOut", *m_model.fadeOut);
  // The component's contents are moved out of m_model. The optional there still counts as filled
  // but its contents are spent, so later code must go through m_gain.
  if (m_model.gainComponent)
    m_gain = context.Make<ExportComponentObject>(this->path() + ".gainComponent", std::move(*m_model.gainComponent));
}

std::int32_t ExportClipObject::GetID() {
  Note("GetID", {}, std::to_string(m_model.id));
  return m_model.id;
}
std::int32_t ExportClipObject::GetFileID() {
  Note("GetFileID", {}, std::to_string(m_model.fileId));
  return m_model.fileId;
}
std::int64_t ExportClipObject::GetInPoint() {
  Note("GetInPoint", {}, std::to_string(m_model.inPoint));
  return m_model.inPoint;
}
std::int64_t ExportClipObject::GetDuration() {
  Note("GetDuration", {}, std::to_string(m_model.duration));
  return m_model.duration;
}
std::int64_t ExportClipObject::GetStart() {
  Note("GetStart", {}, std::to_string(m_model.start));
  return m_model.start;
}
vesp::String* ExportClipObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_model.name);
  Note("GetName", {}, Answer(s, m_model.name));
  return s;
}
// The number is passed on as the model has it, including the default of -1. It is not checked
// against the clips of the track.
std::int32_t ExportClipObject::GetCrossFadeHeadClipID() {
  Note("GetCrossFadeHeadClipID", {}, std::to_string(m_model.crossFadeHeadClipId));
  return m_model.crossFadeHeadClipId;
}
std::int32_t ExportClipObject::GetCrossFadeTailClipID() {
  Note("GetCrossFadeTailClipID", {}, std::to_string(m_model.crossFadeTailClipId));
  return m_model.crossFadeTailClipId;
}
// The stored pointer is returned as it is, and nothing here adds a reference for the caller.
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

// Children are made in a fixed order: the clips by index, then the track component, then the
// panner.
ExportTrackObject::ExportTrackObject(HostContext& context, std::string path, TrackModel model)
    : HostObject(context, std::move(path)), m_model(std::move(model)) {
  for (std::size_t i = 0; i < m_model.clips.size(); ++i) {
    auto& clip = m_model.clips[i];
    // Moving spares a copy of the clip with its fades and gain component, but leaves the entry in
    // m_model spent. From here on m_clips is the list to use.
    m_clips.push_back(clip ? context.Make<ExportClipObject>(Indexed(this->path(), "clips", i), std::move(*clip)) : nullptr);
  }
  if (m_model.trackComponent)
    m_trackComponent = context.Make<ExportComponentObject>(this->path() + ".trackComponent", *m_model.trackComponent);
  if (m_model.panner) m_panner = context.Make<ExportComponentObject>(this->path() + ".panner", *m_model.panner);
}

std::int32_t ExportTrackObject::GetKind() {
  Note("GetKind", {}, std::to_string(m_model.kind));
  return m_model.kind;
}
vesp::String* ExportTrackObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_model.name);
  Note("GetName", {}, Answer(s, m_model.name));
  return s;
}
std::int32_t ExportTrackObject::GetChannelCount() {
  Note("GetChannelCount", {}, std::to_string(m_model.channelCount));
  return m_model.channelCount;
}
std::int32_t ExportTrackObject::GetAutomationMode() {
  Note("GetAutomationMode", {}, std::to_string(m_model.automationMode));
  return m_model.automationMode;
}
// Null slots are counted too, so GetClip may answer null for an index below this count.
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
  Note("GetID", {}, std::to_string(m_model.id));
  return m_model.id;
}
std::int64_t SourceFileObject::GetSampleCount() {
  Note("GetSampleCount", {}, std::to_string(m_model.sampleCount));
  return m_model.sampleCount;
}
// Two different paths meet here: path() is this object's name in the journal, m_model.path is the
// location of the media file.
vesp::String* SourceFileObject::GetPath() {
  vesp::String* s = MakeString(context(), path() + ".path", m_model.path);
  Note("GetPath", {}, Answer(s, m_model.path));
  return s;
}

// Builds the complete session before the first call can arrive. After this the tracks in m_model
// are spent, while the plain fields such as sample rate and start offset are still answered from
// it.
ExportSessionObject::ExportSessionObject(HostContext& context, std::string path, ExportSessionModel model)
    : HostObject(context, std::move(path)), m_model(std::move(model)) {
  m_messageList = context.Make<MessageListObject>(this->path() + ".messageList");
  // The script is handed to the shared context, so a second session made on the same context would
  // replace the first one's.
  context.progressScript() = m_model.progress;
  for (std::size_t i = 0; i < m_model.sourceFiles.size(); ++i) {
    const auto& file = m_model.sourceFiles[i];
    m_sourceFiles.push_back(file ? context.Make<SourceFileObject>(Indexed(this->path(), "sourceFiles", i), *file)
                                 : nullptr);
  }
  for (std::size_t i = 0; i < m_model.tracks.size(); ++i) {
    auto& track = m_model.tracks[i];
    m_tracks.push_back(track ? context.Make<ExportTrackObject>(Indexed(this->path(), "tracks", i), std::move(*track)) : nullptr);
  }
}

// Asks messageList() and doesn't read m_messageList directly, so the journal and the caller get
// whatever that method decides.
vesp::MessageList* ExportSessionObject::GetMessageList() {
  MessageListObject* list = messageList();
  Note("GetMessageList", {}, Answer(list));
  return list;
}

// There is no Note here: the arguments go to NoteProgress whole, and its answer is returned to the
// caller.
std::uint8_t ExportSessionObject::ReportProgress(std::uint32_t percent, std::uint32_t total,
                                                 std::int32_t messageNumber, const char16_t* text) {
  return NoteProgress(percent, total, messageNumber, text);
}

vesp::String* ExportSessionObject::GetName() {
  vesp::String* s = MakeString(context(), path() + ".name", m_model.name);
  Note("GetName", {}, Answer(s, m_model.name));
  return s;
}
std::int32_t ExportSessionObject::GetSampleRate() {
  Note("GetSampleRate", {}, std::to_string(m_model.sampleRate));
  return m_model.sampleRate;
}
std::int32_t ExportSessionObject::GetBitDepth() {
  Note("GetBitDepth", {}, std::to_string(m_model.bitDepth));
  return m_model.bitDepth;
}
// Absent files are counted as well, so an index below the count can still be answered with null.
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
// Each output is written only if its pointer is given. The two flags travel as bytes of 1 or 0,
// and the journal shows all five values whichever were asked for.
void ExportSessionObject::GetTimeFormat(std::int32_t* timeFormat, std::int32_t* frameRate, std::uint8_t* ntsc,
                                        std::uint8_t* dropFrame, std::int32_t* extra) {
  const TimeFormatModel& f = m_model.timeFormat;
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
  Note("GetStartOffset", {}, std::to_string(m_model.startOffset));
  return m_model.startOffset;
}
// Converts by the scale set in the session model. Both the value received and the linear result
// are journalled, so a wrong level can be traced to its input or to the conversion.
float ExportSessionObject::ConvertKeyframeValue(float hostValue) {
  float linear = KeyframeValueToLinear(m_model.keyframeValueScale, hostValue);
  Note("ConvertKeyframeValue", NumberText(hostValue), NumberText(linear));
  return linear;
}
bool ExportSessionObject::GetEmbedMedia() {
  Note("GetEmbedMedia", {}, m_model.embedMedia ? "true" : "false");
  return m_model.embedMedia;
}

}  // namespace refhost
