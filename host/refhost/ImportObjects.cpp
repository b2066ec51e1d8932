/*
 * Holds the host side of an import: the plug-in calls these objects, and they keep what it says
 * for later inspection. Control starts at the session, which hands out media assets and tracks;
 * tracks hand out clips, and clips and tracks hand out fades and components. A setter first passes
 * its arguments to Note and then stores them, while a getter or creator makes its child first, so
 * that Note can name the answer. Child paths extend the parent's path, which ties a noted answer
 * to its place in the tree. The import model decides which parts exist and which requests are
 * answered with null.
 */
#include "refhost/ImportObjects.h"

#include <algorithm>

#include "refhost/HostText.h"

namespace refhost {

namespace {

bool Contains(const std::vector<std::int32_t>& items, std::int32_t value) {
  return std::find(items.begin(), items.end(), value) != items.end();
}

// Turns the object handed back into text for Note: its path, or "null" when the request was
// refused.
std::string Answer(const Tracked* object) { return object ? object->path() : "null"; }

}  // namespace

std::string ResolveLocatorText(const std::string& locator) {
  const std::string scheme = "file://";
  // The match is case-sensitive and must sit at the start; other text comes back untouched, with
  // its percent signs left undecoded.
  if (locator.compare(0, scheme.size(), scheme) != 0) return locator;
  std::string rest = locator.substr(scheme.size());
  const std::string host = "localhost";
  // The name must end there or be followed by a slash, so "localhost/x" loses its host but
  // "localhost2/x" does not. Other host names stay in the result.
  if (rest.compare(0, host.size(), host) == 0 && (rest.size() == host.size() || rest[host.size()] == '/'))
    rest.erase(0, host.size());
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // An escape counts only with two hex digits after the percent sign. A cut-off "%2" at the end
    // or a "%zz" is copied literally, and the size test keeps both lookups inside the string.
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
      out += static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
      // Skips the two digits just used. The decoded character is not scanned again, so "%2520"
      // gives "%20" and not a space.
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

// Keyframes stay in call order with repeated positions kept; nothing is sorted or merged.
void ImportKeyframesObject::AddKeyframe(float value, std::int64_t position, std::uint8_t a, std::uint8_t b) {
  Note("AddKeyframe", NumberText(value) + ", " + std::to_string(position) + ", " + std::to_string(a) + ", " +
                          std::to_string(b));
  keyframes.push_back({value, position, a, b});
}

// Finds the record for an index by linear search, or appends an empty one. Calls for indexes 3, 0,
// 3 leave two records, 3 and then 0.
ParameterRecord& ImportComponentObject::Parameter(std::int32_t index) {
  for (ParameterRecord& p : parameters)
    if (p.index == index) return p;
  parameters.push_back({index, std::nullopt, std::nullopt, nullptr});
  return parameters.back();
}

// Gives one keyframes object per parameter index and returns the same one on later calls. When
// keyframes are turned off it answers null and adds no parameter record, so a refused request
// leaves a trace only through Note.
vesp::ImportKeyframes* ImportComponentObject::GetKeyframes(std::int32_t index) {
  ImportKeyframesObject* k = nullptr;
  if (m_giveKeyframes) {
    ParameterRecord& p = Parameter(index);
    // The number in the path is the parameter index the caller passed, not a position in the
    // parameters list.
    if (!p.keyframes)
      p.keyframes = context().Make<ImportKeyframesObject>(path() + ".keyframes[" + std::to_string(index) + "]");
    k = p.keyframes;
  }
  Note("GetKeyframes", std::to_string(index), Answer(k));
  return k;
}

// A second call replaces the stored text, though Note has been given both.
void ImportComponentObject::SetComponentID(const char16_t* id) {
  Note("SetComponentID", QuoteForJournal(id));
  componentId = ToUtf8(id);
}

void ImportComponentObject::SetDisplayName(const char16_t* name) {
  Note("SetDisplayName", QuoteForJournal(name));
  displayName = ToUtf8(name);
}

// Shares its record with SetParameterValue and GetKeyframes through Parameter, so the three may
// come in any order for an index.
void ImportComponentObject::SetParameterName(std::int32_t index, const char16_t* name) {
  Note("SetParameterName", std::to_string(index) + ", " + QuoteForJournal(name));
  Parameter(index).name = ToUtf8(name);
}

void ImportComponentObject::SetParameterValue(std::int32_t index, float value) {
  Note("SetParameterValue", std::to_string(index) + ", " + NumberText(value));
  Parameter(index).value = value;
}

void ImportFadeObject::SetStartTime(std::int64_t time) {
  Note("SetStartTime", std::to_string(time));
  record.startTime = time;
}
void ImportFadeObject::SetEndTime(std::int64_t time) {
  Note("SetEndTime", std::to_string(time));
  record.endTime = time;
}
void ImportFadeObject::SetFadeType(std::int32_t type) {
  Note("SetFadeType", std::to_string(type));
  record.fadeType = type;
}
void ImportFadeObject::SetCurveParameter(double value) {
  Note("SetCurveParameter", NumberText(value));
  record.curveParameter = value;
}
void ImportFadeObject::SetCurveOption(std::int32_t option) {
  Note("SetCurveOption", std::to_string(option));
  record.curveOption = option;
}

// Only the number is kept; no check is made that the session has created an asset with this id.
void ImportClipObject::SetMediaAssetID(std::int32_t assetId) {
  Note("SetMediaAssetID", std::to_string(assetId));
  mediaAssetId = assetId;
}
void ImportClipObject::SetStart(std::int64_t value) {
  Note("SetStart", std::to_string(value));
  start = value;
}
void ImportClipObject::SetInPoint(std::int64_t value) {
  Note("SetInPoint", std::to_string(value));
  inPoint = value;
}
void ImportClipObject::SetDuration(std::int64_t value) {
  Note("SetDuration", std::to_string(value));
  duration = value;
}
// Makes the fade on the first call and returns that same object afterwards, so settings from
// repeated calls land in one record. If the model gives clips no fade-in, the answer is null each
// time.
vesp::ImportFade* ImportClipObject::CreateFadeIn() {
  if (m_parts.fadeIn && !fadeIn) fadeIn = context().Make<ImportFadeObject>(path() + ".fadeIn");
  ImportFadeObject* f = m_parts.fadeIn ? fadeIn : nullptr;
  Note("CreateFadeIn", {}, Answer(f));
  return f;
}
// Stored as a bare number without a lookup, so it may name a clip that does not exist yet.
void ImportClipObject::SetCrossFadeHeadClipID(std::int32_t value) {
  Note("SetCrossFadeHeadClipID", std::to_string(value));
  crossFadeHeadClipId = value;
}
void ImportClipObject::SetCrossFadeTailClipID(std::int32_t value) {
  Note("SetCrossFadeTailClipID", std::to_string(value));
  crossFadeTailClipId = value;
}
vesp::ImportFade* ImportClipObject::CreateFadeOut() {
  if (m_parts.fadeOut && !fadeOut) fadeOut = context().Make<ImportFadeObject>(path() + ".fadeOut");
  ImportFadeObject* f = m_parts.fadeOut ? fadeOut : nullptr;
  Note("CreateFadeOut", {}, Answer(f));
  return f;
}
// Two model switches act here: one decides whether the component exists, the other whether it will
// answer GetKeyframes. A plug-in can therefore receive a component and still get null for its
// keyframes.
vesp::ImportComponent* ImportClipObject::GetGainComponent() {
  if (m_parts.gainComponent && !gainComponent)
    gainComponent = context().Make<ImportComponentObject>(path() + ".gainComponent", m_parts.gainKeyframes);
  ImportComponentObject* c = m_parts.gainComponent ? gainComponent : nullptr;
  Note("GetGainComponent", {}, Answer(c));
  return c;
}
void ImportClipObject::SetName(const char16_t* text) {
  Note("SetName", QuoteForJournal(text));
  name = ToUtf8(text);
}

void ImportTrackObject::SetName(const char16_t* text) {
  Note("SetName", QuoteForJournal(text));
  name = ToUtf8(text);
}
void ImportTrackObject::SetTrackOption(std::int32_t value) {
  Note("SetTrackOption", std::to_string(value));
  trackOption = value;
}
void ImportTrackObject::SetChannelCount(std::int32_t value) {
  Note("SetChannelCount", std::to_string(value));
  channelCount = value;
}
void ImportTrackObject::SetKind(std::int32_t value) {
  Note("SetKind", std::to_string(value));
  kind = value;
}
void ImportTrackObject::SetTrackNumber(std::int32_t value) {
  Note("SetTrackNumber", std::to_string(value));
  trackNumber = value;
}
vesp::ImportComponent* ImportTrackObject::GetPanner() {
  if (m_model.trackParts.panner && !panner)
    panner = context().Make<ImportComponentObject>(path() + ".panner", m_model.trackParts.pannerKeyframes);
  ImportComponentObject* c = m_model.trackParts.panner ? panner : nullptr;
  Note("GetPanner", {}, Answer(c));
  return c;
}
void ImportTrackObject::SetPanAutomated(bool value) {
  Note("SetPanAutomated", value ? "true" : "false");
  panAutomated = value;
}
// Appends instead of overwriting, so modes 1, 2, 1 are all kept in that order.
void ImportTrackObject::SetAutomationMode(std::int32_t mode) {
  Note("SetAutomationMode", std::to_string(mode));
  automationModes.push_back(mode);
}
// The pair is stored as given; low is not checked against high.
void ImportTrackObject::SetEnvelopeRange(double low, double high) {
  Note("SetEnvelopeRange", NumberText(low) + ", " + NumberText(high));
  envelopeRange = std::make_pair(low, high);
}
// The fader's component is always built with keyframes on, unlike the panner, whose keyframes
// follow the model.
vesp::ImportComponent* ImportTrackObject::GetTrackComponent() {
  if (m_model.trackParts.fader && !fader)
    fader = context().Make<ImportComponentObject>(path() + ".fader", true);
  ImportComponentObject* c = m_model.trackParts.fader ? fader : nullptr;
  Note("GetTrackComponent", {}, Answer(c));
  return c;
}
// Refusal goes by clip id, and the same list applies to all tracks of the session. A refused clip
// yields null and is not added to the list; a repeated id that is not refused makes another clip.
vesp::ImportClip* ImportTrackObject::CreateClip(std::int32_t clipId) {
  ++*m_clipCalls;
  ImportClipObject* clip = nullptr;
  if (!Contains(m_model.refuse.clipIds, clipId)) {
    // The size is read before the push, so the number in the path equals the clip's position in
    // the list. Refused clips leave no gap.
    clip = context().Make<ImportClipObject>(path() + ".clips[" + std::to_string(clips.size()) + "]", clipId,
                                            m_model.clipParts);
    clips.push_back(clip);
  }
  Note("CreateClip", std::to_string(clipId), Answer(clip));
  return clip;
}

void MediaAssetObject::SetPath(const char16_t* text) {
  Note("SetPath", QuoteForJournal(text));
  filePath = ToUtf8(text);
}

// The path parameter hides the method of that name and has already been moved from, hence
// this->path() in the body. The model has been moved as well, so the body reads m_model.
ImportSessionObject::ImportSessionObject(HostContext& context, std::string path, ImportSessionModel model)
    : HostObject(context, std::move(path)), m_model(std::move(model)) {
  // Made whatever the model says; messageList() is what hides it when the model gives no list.
  m_messageList = context.Make<MessageListObject>(this->path() + ".messageList");
  context.progressScript() = m_model.progress;
}

vesp::MessageList* ImportSessionObject::GetMessageList() {
  MessageListObject* list = messageList();
  Note("GetMessageList", {}, Answer(list));
  return list;
}

std::uint8_t ImportSessionObject::ReportProgress(std::uint32_t percent, std::uint32_t total,
                                                 std::int32_t messageNumber, const char16_t* text) {
  return NoteProgress(percent, total, messageNumber, text);
}

void ImportSessionObject::SetDescription(const char16_t* text) {
  Note("SetDescription", QuoteForJournal(text));
  description = ToUtf8(text);
}
void ImportSessionObject::SetSampleRate(std::int32_t rate) {
  Note("SetSampleRate", std::to_string(rate));
  sampleRate = rate;
}
void ImportSessionObject::SetChannelMode(std::int32_t mode) {
  Note("SetChannelMode", std::to_string(mode));
  channelMode = mode;
}
// Refuses by asset id and otherwise adds a new object, even for an id used before.
vesp::MediaAsset* ImportSessionObject::CreateMediaAsset(std::int32_t assetId) {
  MediaAssetObject* asset = nullptr;
  if (!Contains(m_model.refuse.mediaAssetIds, assetId)) {
    asset = context().Make<MediaAssetObject>(path() + ".mediaAssets[" + std::to_string(mediaAssets.size()) + "]",
                                             assetId);
    mediaAssets.push_back(asset);
  }
  Note("CreateMediaAsset", std::to_string(assetId), Answer(asset));
  return asset;
}
// Refuses by the ordinal of the call, not by track id. With trackCalls holding 2, the first and
// third calls succeed and become tracks[0] and tracks[1], while the second gets null.
vesp::ImportTrack* ImportSessionObject::CreateTrack(std::int32_t trackId) {
  // Counted before the test and also for refused calls, so ordinals start at 1 and keep their
  // meaning after a refusal.
  ++m_trackCalls;
  ImportTrackObject* track = nullptr;
  if (!m_model.refuse.allTracks && !Contains(m_model.refuse.trackCalls, m_trackCalls)) {
    // The track keeps a reference to m_model and a pointer to the counter, so this session must
    // outlive its tracks.
    track = context().Make<ImportTrackObject>(path() + ".tracks[" + std::to_string(tracks.size()) + "]", trackId,
                                              m_model, &m_clipCalls);
    tracks.push_back(track);
  }
  Note("CreateTrack", std::to_string(trackId), Answer(track));
  return track;
}
void ImportSessionObject::SetTimeFormatState(std::int32_t timeFormat, std::int32_t tcFrameRate, bool ntsc,
                                             bool dropFrame, std::int32_t extra) {
  Note("SetTimeFormatState", std::to_string(timeFormat) + ", " + std::to_string(tcFrameRate) + ", " +
                                 (ntsc ? "true" : "false") + ", " + (dropFrame ? "true" : "false") + ", " +
                                 std::to_string(extra));
  timeFormatState = TimeFormatState{timeFormat, tcFrameRate, ntsc, dropFrame, extra};
}
void ImportSessionObject::CompleteImport(bool ok, double value) {
  Note("CompleteImport", std::string(ok ? "true" : "false") + ", " + NumberText(value));
  completeImport = std::make_pair(ok, value);
}
void ImportSessionObject::SetStartOffset(std::int64_t samples) {
  Note("SetStartOffset", std::to_string(samples));
  startOffset = samples;
}
vesp::String* ImportSessionObject::GetAssetFolder() {
  vesp::String* s = MakeString(context(), path() + ".assetFolder", m_model.assetFolder);
  // Reading the folder relies on MakeString giving null whenever the model has no folder.
  Note("GetAssetFolder", {}, s ? QuoteForJournal(*m_model.assetFolder) : "null");
  return s;
}
float ImportSessionObject::ConvertGainValue(float linear) {
  float value = LinearToGainValue(m_model.gainValueScale, linear);
  Note("ConvertGainValue", NumberText(linear), NumberText(value));
  return value;
}
vesp::String* ImportSessionObject::ResolveFileLocator(const char16_t* locator) {
  std::string text = ToUtf8(locator);
  auto mapped = m_model.locators.find(text);
  std::string resolved = mapped != m_model.locators.end() ? mapped->second : ResolveLocatorText(text);
  Note("ResolveFileLocator", QuoteForJournal(locator), QuoteForJournal(resolved));
  return MakeString(context(), path() + ".resolvedLocator", resolved);
}

}  // namespace refhost
