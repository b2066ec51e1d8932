/*
 * Turns JSON text into the export and import models that drive a run, and turns a finished run
 * back into JSON text. Reading goes top down: the text is parsed, its format tag checked, and
 * small typed readers fill one structure per JSON object while handing down a path such as
 * session.tracks[2].clips[0].start, so that an error names the exact spot. Members are looked up
 * by name, so an unknown or misspelt one is ignored and its default applies. Writing mirrors the
 * recorded host objects into ordered JSON, where the order of insertion is the order in the
 * output.
 */
#include "refhost/Documents.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "refhost/HostPaths.h"
#include "refhost/MediaSynth.h"

namespace refhost {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// ---- reading ------------------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw DocumentError(where + ": " + what); }

// An empty `where` stands for the document root, so the key comes out alone: "" and "path" give
// "path", while "session" and "tracks" give "session.tracks".
std::string At(const std::string& where, const char* key) { return where.empty() ? key : where + "." + key; }
std::string At(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

// The member, or null when it is absent or null.
const json* Member(const json& object, const char* key) {
  // On a value that is not an object, find() also gives end(). Callers therefore run Object()
  // first; without it a number or a list would read like an object with no members and silently
  // take every default. The pointer returned below points into the parsed document and is valid
  // only while that lives.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Hands back the same reference it was given, so a check can wrap an element in place, as
// Keyframes does, or stand alone as a statement.
const json& Object(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "expected an object");
  return value;
}

const json& Array(const json& value, const std::string& where) {
  if (!value.is_array()) Fail(where, "expected an array");
  return value;
}

std::int64_t AsInt(const json& value, const std::string& where) {
  // The test is on the JSON type, not the value: 3.0 is stored as a floating-point number and is
  // refused, although it is whole.
  if (!value.is_number_integer()) Fail(where, "expected an integer");
  // The parser stores non-negative integers as unsigned, so 9223372036854775808 arrives as a valid
  // integer that would turn negative in the conversion below. Negative numbers are stored signed
  // and need no check.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    Fail(where, "does not fit 64 bits");
  return value.get<std::int64_t>();
}

std::int32_t AsInt32(const json& value, const std::string& where) {
  std::int64_t v = AsInt(value, where);
  // Without the range check, 4294967297 would be cut down to 1 and pass for a valid id or count.
  if (v < INT32_MIN || v > INT32_MAX) Fail(where, "does not fit 32 bits");
  return static_cast<std::int32_t>(v);
}

// Accepts integers as well as fractions, so 1 and 1.0 read alike. The result has float precision:
// a decimal such as 0.1 becomes the nearest float.
float AsFloat(const json& value, const std::string& where) {
  if (!value.is_number()) Fail(where, "expected a number");
  return value.get<float>();
}

bool AsBool(const json& value, const std::string& where) {
  if (!value.is_boolean()) Fail(where, "expected true or false");
  return value.get<bool>();
}

std::string AsString(const json& value, const std::string& where) {
  if (!value.is_string()) Fail(where, "expected a text");
  return value.get<std::string>();
}

// A member that is absent or null gives `fallback`; one that is present must convert, so a wrong
// type is an error and never falls back. T is deduced from `fallback` alone, so the type of that
// argument matters: passing 0 instead of 0.0f together with AsFloat would make T an int and cut
// 0.5 down to 0.
template <class T, class F>
T Get(const json& object, const char* key, const std::string& where, T fallback, F convert) {
  const json* v = Member(object, key);
  return v ? convert(*v, At(where, key)) : fallback;
}

std::int32_t Int32(const json& o, const char* key, const std::string& where, std::int32_t fallback) {
  return Get(o, key, where, fallback, AsInt32);
}
std::int64_t Int64(const json& o, const char* key, const std::string& where, std::int64_t fallback) {
  return Get(o, key, where, fallback, AsInt);
}
bool Bool(const json& o, const char* key, const std::string& where, bool fallback) {
  return Get(o, key, where, fallback, AsBool);
}
// Has no fallback: an absent text stays an empty optional, distinct from "", because the models
// use the empty optional for a null answer.
std::optional<std::string> Text(const json& o, const char* key, const std::string& where) {
  const json* v = Member(o, key);
  if (!v) return std::nullopt;
  return AsString(*v, At(where, key));
}

// An absent member and an empty list both give an empty vector; a caller that must tell them apart
// has to ask Member first. A null element is an error here, since elements go straight to AsInt32.
std::vector<std::int32_t> IntList(const json& o, const char* key, const std::string& where) {
  std::vector<std::int32_t> out;
  const json* v = Member(o, key);
  if (!v) return out;
  const json& list = Array(*v, At(where, key));
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(AsInt32(list[i], At(At(where, key), i)));
  return out;
}

// Decibel applies only when the member is absent or null. A name that ParseValueScale does not
// know is an error, so a typing slip cannot change the scale unnoticed.
ValueScale Scale(const json& o, const char* key, const std::string& where) {
  std::optional<std::string> name = Text(o, key, where);
  if (!name) return ValueScale::kDecibel;
  std::optional<ValueScale> scale = ParseValueScale(*name);
  if (!scale) Fail(At(where, key), "expected \"dB\" or \"identity\"");
  return *scale;
}

ProgressScript Progress(const json& o, const std::string& where) {
  ProgressScript script;
  const json* p = Member(o, "progress");
  if (!p) return script;
  std::string here = At(where, "progress");
  Object(*p, here);
  if (const json* n = Member(*p, "stopFromCall")) script.stopFromCall = AsInt32(*n, At(here, "stopFromCall"));
  // Asks for the member first so that `answers` stays unset when it is absent, whereas [] sets it
  // to an empty list.
  if (Member(*p, "answers")) script.answers = IntList(*p, "answers", here);
  return script;
}

// The root check comes first because Text would find nothing in a list or a number and the message
// would then wrongly speak of a missing format. The tag must match in full, version part included:
// "refhost-export/2" is refused where "refhost-export/1" is expected.
void CheckFormat(const json& doc, const char* expected) {
  if (!doc.is_object()) throw DocumentError("the document is not a JSON object");
  std::optional<std::string> format = Text(doc, "format", "");
  if (!format || *format != expected)
    throw DocumentError(std::string("format: expected \"") + expected + "\", found " +
                        (format ? "\"" + *format + "\"" : std::string("none")));
}

json Parse(const std::string& text) {
  // The last argument turns exceptions off, so bad syntax gives a discarded value instead of the
  // library's own exception. Callers thus have only DocumentError to handle.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw DocumentError("the document is not valid JSON");
  return doc;
}

std::vector<KeyframeModel> Keyframes(const json& value, const std::string& where) {
  std::vector<KeyframeModel> out;
  const json& list = Array(value, where);
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string here = At(where, i);
    const json& k = Object(list[i], here);
    // Both members are optional, so {} is a keyframe with value 0 at position 0. The braces fill
    // KeyframeModel by position: value first, then position.
    out.push_back({Get(k, "value", here, 0.0f, AsFloat), Int64(k, "position", here, 0)});
  }
  return out;
}

// Only the outer shape is required: {} gives a component with no id, no display name and no
// parameters, which is still a component and not a null answer.
ComponentModel Component(const json& value, const std::string& where) {
  Object(value, where);
  ComponentModel c;
  c.componentId = Text(value, "componentId", where);
  c.displayName = Text(value, "displayName", where);
  if (const json* params = Member(value, "parameters")) {
    std::string list = At(where, "parameters");
    Array(*params, list);
    for (std::size_t i = 0; i < params->size(); ++i) {
      std::string here = At(list, i);
      const json& p = Object((*params)[i], here);
      ParameterModel parameter;
      parameter.name = Text(p, "name", here);
      // Set only when present, so a stated value of 0 stays distinct from no value at all, for
      // which GetParameterValue answers false.
      if (const json* v = Member(p, "value")) parameter.value = AsFloat(*v, At(here, "value"));
      // An empty list is kept as a list without keyframes; only an absent or null member leaves
      // the optional unset, which GetKeyframes answers with null.
      if (const json* k = Member(p, "keyframes")) parameter.keyframes = Keyframes(*k, At(here, "keyframes"));
      c.parameters.push_back(std::move(parameter));
    }
  }
  return c;
}

std::optional<ComponentModel> OptionalComponent(const json& o, const char* key, const std::string& where) {
  const json* v = Member(o, key);
  if (!v) return std::nullopt;
  return Component(*v, At(where, key));
}

// "fadeIn": {} gives a fade running from 0 to 0, while a null or absent member gives no fade. The
// two are different answers to the plug-in.
std::optional<FadeModel> Fade(const json& o, const char* key, const std::string& where) {
  const json* v = Member(o, key);
  if (!v) return std::nullopt;
  std::string here = At(where, key);
  Object(*v, here);
  return FadeModel{Int64(*v, "startTime", here, 0), Int64(*v, "endTime", here, 0)};
}

// The optional members are assigned even when absent, which replaces the defaults of ClipModel: a
// clip without "name" ends with a null name, not with the empty text that a ClipModel built
// directly starts with.
ClipModel Clip(const json& c, const std::string& where) {
  Object(c, where);
  ClipModel clip;
  clip.id = Int32(c, "id", where, 0);
  clip.fileId = Int32(c, "fileId", where, 0);
  clip.inPoint = Int64(c, "inPoint", where, 0);
  clip.duration = Int64(c, "duration", where, 0);
  clip.start = Int64(c, "start", where, 0);
  clip.name = Text(c, "name", where);
  clip.crossFadeHeadClipId = Int32(c, "crossFadeHeadClipId", where, -1);
  clip.crossFadeTailClipId = Int32(c, "crossFadeTailClipId", where, -1);
  clip.fadeIn = Fade(c, "fadeIn", where);
  clip.fadeOut = Fade(c, "fadeOut", where);
  clip.gainComponent = OptionalComponent(c, "gainComponent", where);
  return clip;
}

TrackModel Track(const json& t, const std::string& where) {
  Object(t, where);
  TrackModel track;
  track.kind = Int32(t, "kind", where, 1);
  track.name = Text(t, "name", where);
  track.channelCount = Int32(t, "channelCount", where, 1);
  track.automationMode = Int32(t, "automationMode", where, 0);
  // An absent member overwrites the empty component that TrackModel starts with, so a track read
  // from JSON needs "trackComponent": {} to have one.
  track.trackComponent = OptionalComponent(t, "trackComponent", where);
  track.panner = OptionalComponent(t, "panner", where);
  if (const json* clips = Member(t, "clips")) {
    std::string list = At(where, "clips");
    Array(*clips, list);
    for (std::size_t i = 0; i < clips->size(); ++i) {
      const json& c = (*clips)[i];
      // A null clip keeps its place as an empty entry. [clip, null, clip] gives three entries with
      // the last at index 2; dropping the null would shift every later index.
      track.clips.push_back(c.is_null() ? std::nullopt : std::optional<ClipModel>(Clip(c, At(list, i))));
    }
  }
  return track;
}

SynthRequest Make(const json& m, const std::string& where) {
  Object(m, where);
  SynthRequest make;
  // Assigned only when present, which keeps the "wav" that SynthRequest starts with.
  if (auto format = Text(m, "format", where)) make.format = *format;
  make.bits = Int32(m, "bits", where, 16);
  make.channels = Int32(m, "channels", where, 1);
  make.frames = Int64(m, "frames", where, 0);
  if (const json* r = Member(m, "sampleRate")) make.sampleRate = AsInt32(*r, At(where, "sampleRate"));
  // Both chunk lists follow the same rules, so one loop reads them, pairing each member name with
  // the vector it fills. Order is kept, and the texts are passed on as written without a look at
  // their "ID:size" form.
  for (auto [key, into] : {std::pair{"chunksBeforeFmt", &make.chunksBeforeFmt}, std::pair{"chunksBeforeData", &make.chunksBeforeData}}) {
    const json* chunks = Member(m, key);
    if (!chunks) continue;
    std::string list = At(where, key);
    Array(*chunks, list);
    for (std::size_t i = 0; i < chunks->size(); ++i) into->push_back(AsString((*chunks)[i], At(list, i)));
  }
  if (const json* b = Member(m, "blockAlign")) make.blockAlign = AsInt32(*b, At(where, "blockAlign"));
  return make;
}

SourceFileModel Source(const json& s, const std::string& where, const std::string& base) {
  Object(s, where);
  SourceFileModel file;
  file.id = Int32(s, "id", where, 0);
  file.path = Text(s, "path", where);
  // The path is resolved only when there is one; a null path has to reach the host as null and not
  // turn into the base folder.
  if (file.path) file.path = ResolveAgainst(base, *file.path);
  file.sampleCount = Int64(s, "sampleCount", where, 0);
  if (const json* m = Member(s, "make")) file.make = Make(*m, At(where, "make"));
  return file;
}

// ---- writing ------------------------------------------------------------------------------

template <class T>
ordered OrNull(const std::optional<T>& value) {
  // Tests for presence, not for truth: a recorded 0, false or "" is written as such, and only an
  // unset value becomes null. Both branches are wrapped because the conditional needs one common
  // type.
  return value ? ordered(*value) : ordered(nullptr);
}

// A null pointer and an object without keyframes both come out as []. Where the difference matters
// the caller must test the pointer itself, as ComponentJson does for panner and fader.
ordered KeyframesJson(const ImportKeyframesObject* keyframes) {
  ordered list = ordered::array();
  if (keyframes)
    for (const AddedKeyframe& k : keyframes->keyframes)
      list.push_back({{"value", k.value}, {"position", k.position}, {"a", k.a}, {"b", k.b}});
  return list;
}

// A clip gain component carries its gain points at component level; panner and fader carry
// keyframes with the parameter they belong to.
ordered ComponentJson(const ImportComponentObject* c, bool keyframesAtComponent) {
  if (!c) return nullptr;
  ordered out = ordered::object();
  if (!keyframesAtComponent) {
    out["componentId"] = OrNull(c->componentId);
    out["displayName"] = OrNull(c->displayName);
  }
  ordered params = ordered::array();
  const ImportKeyframesObject* componentKeyframes = nullptr;
  for (const ParameterRecord& p : c->parameters) {
    // Has to come before the skip below: a gain record with neither name nor value may still hold
    // the keyframes. A single record with index 0 and only keyframes gives "parameters": [] and a
    // filled "keyframes" list.
    if (keyframesAtComponent && p.keyframes && p.index == 0) componentKeyframes = p.keyframes;
    if (!p.name && !p.value && keyframesAtComponent) continue;
    ordered param = {{"index", p.index}};
    if (p.name) param["name"] = *p.name;
    if (p.value) param["value"] = *p.value;
    // Left out when no keyframes object was made for the parameter, so a missing member and []
    // mean different things here.
    if (p.keyframes && !keyframesAtComponent) param["keyframes"] = KeyframesJson(p.keyframes);
    params.push_back(param);
  }
  out["parameters"] = params;
  if (keyframesAtComponent) out["keyframes"] = KeyframesJson(componentKeyframes);
  return out;
}

ordered FadeJson(const ImportFadeObject* fade) {
  if (!fade) return nullptr;
  const FadeRecord& f = fade->record;
  return {{"startTime", OrNull(f.startTime)}, {"endTime", OrNull(f.endTime)}, {"fadeType", OrNull(f.fadeType)},
          {"curveParameter", OrNull(f.curveParameter)}, {"curveOption", OrNull(f.curveOption)}};
}

ordered ClipJson(const ImportClipObject& c) {
  return {{"id", c.id},
          {"mediaAssetId", OrNull(c.mediaAssetId)},
          {"start", OrNull(c.start)},
          {"inPoint", OrNull(c.inPoint)},
          {"duration", OrNull(c.duration)},
          {"name", OrNull(c.name)},
          {"crossFadeHeadClipId", OrNull(c.crossFadeHeadClipId)},
          {"crossFadeTailClipId", OrNull(c.crossFadeTailClipId)},
          {"fadeIn", FadeJson(c.fadeIn)},
          {"fadeOut", FadeJson(c.fadeOut)},
          {"gainComponent", ComponentJson(c.gainComponent, true)}};
}

ordered TrackJson(const ImportTrackObject& t) {
  ordered clips = ordered::array();
  for (const ImportClipObject* c : t.clips) clips.push_back(ClipJson(*c));
  // A pair becomes a two-element list, for example [0, 48000], and no range becomes null.
  ordered range = t.envelopeRange ? ordered::array({t.envelopeRange->first, t.envelopeRange->second}) : ordered(nullptr);
  return {{"id", t.id},
          {"name", OrNull(t.name)},
          {"trackOption", OrNull(t.trackOption)},
          {"channelCount", OrNull(t.channelCount)},
          {"kind", OrNull(t.kind)},
          {"trackNumber", OrNull(t.trackNumber)},
          {"panAutomated", OrNull(t.panAutomated)},
          {"automationModes", t.automationModes},
          {"envelopeRange", range},
          {"panner", ComponentJson(t.panner, false)},
          {"fader", ComponentJson(t.fader, false)},
          {"clips", clips}};
}

ordered ImportJson(const ImportSessionObject& s) {
  // Starts as null so that the member is present in the result even when the state was never set;
  // the same goes for `complete` below.
  ordered tf = nullptr;
  if (s.timeFormatState) {
    const TimeFormatState& f = *s.timeFormatState;
    tf = {{"timeFormat", f.timeFormat}, {"frameRate", f.frameRate}, {"ntsc", f.ntsc}, {"dropFrame", f.dropFrame},
          {"extra", f.extra}};
  }
  ordered complete = nullptr;
  if (s.completeImport) complete = {{"ok", s.completeImport->first}, {"value", s.completeImport->second}};
  ordered assets = ordered::array();
  for (const MediaAssetObject* a : s.mediaAssets) assets.push_back({{"id", a->id}, {"path", OrNull(a->filePath)}});
  ordered tracks = ordered::array();
  for (const ImportTrackObject* t : s.tracks) tracks.push_back(TrackJson(*t));
  return {{"description", OrNull(s.description)},
          {"sampleRate", OrNull(s.sampleRate)},
          {"channelMode", OrNull(s.channelMode)},
          {"timeFormatState", tf},
          {"startOffset", OrNull(s.startOffset)},
          {"completeImport", complete},
          {"mediaAssets", assets},
          {"tracks", tracks}};
}

ordered RegistrarJson(const RegistrarRecord& r) {
  ordered options = ordered::array();
  // Each option is a two-element list inside a list, so the order of the records is kept and the
  // option need not be a text, as an object key would.
  for (const auto& [option, value] : r.options) options.push_back({option, value});
  auto types = [](const std::vector<FileTypeRecord>& list) {
    ordered out = ordered::array();
    for (const FileTypeRecord& t : list) out.push_back({{"name", t.name}, {"extensions", t.extensions}});
    return out;
  };
  ordered identity = nullptr;
  // The guid decides whether there is an identity at all; a display name without a guid is not
  // written.
  if (r.guid) identity = {{"guid", *r.guid}, {"name", OrNull(r.displayName)}};
  return {{"options", options}, {"identity", identity}, {"fileTypesA", types(r.fileTypesA)},
          {"fileTypesB", types(r.fileTypesB)}};
}

// Flattens the audits of all calls into three lists. Since an audit belongs to one call, each
// entry carries that call's selector, and an object listed in two audits appears twice.
ordered CountsJson(const std::vector<CallRecord>& calls) {
  ordered held = ordered::array(), leaked = ordered::array(), over = ordered::array();
  for (const CallRecord& call : calls) {
    for (const CountEntry& e : call.audit.held)
      held.push_back({{"object", e.object}, {"extra", e.extra}, {"afterSelector", call.selector}});
    for (const CountEntry& e : call.audit.leaked)
      leaked.push_back({{"object", e.object}, {"extra", e.extra}, {"afterSelector", call.selector}});
    for (const CountEntry& e : call.audit.overReleased)
      over.push_back({{"object", e.object}, {"afterSelector", call.selector}});
  }
  return {{"held", held}, {"leaked", leaked}, {"overReleased", over}};
}

}  // namespace

// Lets a caller find out which kind of document it holds before choosing a parser. A missing or
// null format gives "", while a format that is not a text throws.
std::string DocumentFormat(const std::string& text) {
  json doc = Parse(text);
  if (!doc.is_object()) throw DocumentError("the document is not a JSON object");
  return Text(doc, "format", "").value_or("");
}

// Throws at the first fault, so no partly filled document is returned. The path and the session
// are required; nearly everything inside the session has a default.
ExportDocument ParseExportDocument(const std::string& text, const std::string& baseFolder) {
  json doc = Parse(text);
  CheckFormat(doc, kExportFormat);
  ExportDocument out;
  std::optional<std::string> path = Text(doc, "path", "");
  if (!path) Fail("path", "the OMF file to write is missing");
  out.path = ResolveAgainst(baseFolder, *path);
  const json* s = Member(doc, "session");
  if (!s) Fail("session", "missing");
  const std::string where = "session";
  Object(*s, where);
  ExportSessionModel& session = out.session;
  session.name = Text(*s, "name", where);
  // Must be read before the source files, because the check on synthesised sources further down
  // takes the session's rate.
  session.sampleRate = Int32(*s, "sampleRate", where, 48000);
  session.bitDepth = Int32(*s, "bitDepth", where, 16);
  if (const json* tf = Member(*s, "timeFormat")) {
    std::string here = At(where, "timeFormat");
    Object(*tf, here);
    // Filled by position, so the order here has to follow the fields of TimeFormatModel. Swapping
    // the two flags there would compile and exchange their values.
    session.timeFormat = {Int32(*tf, "timeFormat", here, 2), Int32(*tf, "frameRate", here, 25),
                          Bool(*tf, "ntsc", here, false), Bool(*tf, "dropFrame", here, false),
                          Int32(*tf, "extra", here, 0)};
  }
  session.startOffset = Int64(*s, "startOffset", where, 0);
  session.embedMedia = Bool(*s, "embedMedia", where, false);
  session.messageList = Bool(*s, "messageList", where, true);
  session.keyframeValueScale = Scale(*s, "keyframeValueScale", where);
  session.progress = Progress(*s, where);
  if (const json* files = Member(*s, "sourceFiles")) {
    std::string list = At(where, "sourceFiles");
    Array(*files, list);
    for (std::size_t i = 0; i < files->size(); ++i) {
      const json& f = (*files)[i];
      session.sourceFiles.push_back(f.is_null() ? std::nullopt
                                                : std::optional<SourceFileModel>(Source(f, At(list, i), baseFolder)));
    }
    // A source the runner cannot make is the document's fault, found before anything runs.
    for (std::size_t i = 0; i < session.sourceFiles.size(); ++i) {
      // Null files were stored as empty entries, so `i` is also the index in the JSON list and the
      // error path names the right element.
      const auto& file = session.sourceFiles[i];
      if (!file || !file->make) continue;
      if (std::optional<std::string> refusal = SynthRefusal(*file->make, session.sampleRate))
        Fail(At(At(list, i), "make"), *refusal);
    }
  }
  if (const json* tracks = Member(*s, "tracks")) {
    std::string list = At(where, "tracks");
    Array(*tracks, list);
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      const json& t = (*tracks)[i];
      session.tracks.push_back(t.is_null() ? std::nullopt : std::optional<TrackModel>(Track(t, At(list, i))));
    }
  }
  return out;
}

ImportDocument ParseImportDocument(const std::string& text, const std::string& baseFolder) {
  json doc = Parse(text);
  CheckFormat(doc, kImportFormat);
  ImportDocument out;
  std::optional<std::string> path = Text(doc, "path", "");
  if (!path) Fail("path", "the OMF file to read is missing");
  out.path = ResolveAgainst(baseFolder, *path);
  const json* s = Member(doc, "importSession");
  // Unlike an export, an import needs only its path: without this member the run uses the defaults
  // of ImportSessionModel.
  if (!s) return out;
  const std::string where = "importSession";
  Object(*s, where);
  ImportSessionModel& session = out.session;
  session.assetFolder = Text(*s, "assetFolder", where);
  if (session.assetFolder) session.assetFolder = ResolveAgainst(baseFolder, *session.assetFolder);
  session.messageList = Bool(*s, "messageList", where, true);
  session.gainValueScale = Scale(*s, "gainValueScale", where);
  if (const json* locators = Member(*s, "locators")) {
    std::string here = At(where, "locators");
    Object(*locators, here);
    // The one place where member names are data: every key is taken as it stands. The values
    // bypass Member, so a null is an error here and not an absent entry.
    for (const auto& [key, value] : locators->items()) session.locators[key] = AsString(value, At(here, key.c_str()));
  }
  session.progress = Progress(*s, where);
  if (const json* r = Member(*s, "refuse")) {
    std::string here = At(where, "refuse");
    Object(*r, here);
    session.refuse.mediaAssetIds = IntList(*r, "mediaAssetIds", here);
    session.refuse.trackCalls = IntList(*r, "trackCalls", here);
    session.refuse.allTracks = Bool(*r, "allTracks", here, false);
    session.refuse.clipIds = IntList(*r, "clipIds", here);
  }
  if (const json* t = Member(*s, "trackParts")) {
    std::string here = At(where, "trackParts");
    Object(*t, here);
    // Parts are on unless switched off: {"fader": false} leaves the panner and its keyframes at
    // true. The values are matched to the fields by position.
    session.trackParts = {Bool(*t, "panner", here, true), Bool(*t, "pannerKeyframes", here, true),
                          Bool(*t, "fader", here, true)};
  }
  if (const json* c = Member(*s, "clipParts")) {
    std::string here = At(where, "clipParts");
    Object(*c, here);
    session.clipParts = {Bool(*c, "fadeIn", here, true), Bool(*c, "fadeOut", here, true),
                         Bool(*c, "gainComponent", here, true), Bool(*c, "gainKeyframes", here, true)};
  }
  return out;
}

// Needs an outcome that holds a host with a registrar, since both are dereferenced unchecked. The
// "import" and "export" members appear only when the run produced them, so a reader must test for
// them.
std::string ResultDocument(const RunOutcome& outcome) {
  const ReferenceHost& host = *outcome.host;
  const HostContext& context = host.context();
  ordered doc = ordered::object();
  doc["format"] = kResultFormat;
  ordered calls = ordered::array();
  for (const CallRecord& call : host.calls()) calls.push_back({{"selector", call.selector}, {"result", call.result}});
  doc["calls"] = calls;
  doc["registrar"] = RegistrarJson(host.registrar()->record());
  doc["sessionOpens"] = host.sessionOpenPaths();
  ordered messages = ordered::array();
  for (const MessageRecord& m : context.messages()) {
    // Only this operation carries a text; the others are identified by their number, so each
    // record shows just the member that applies.
    if (m.op == "AddWarningText")
      messages.push_back({{"op", m.op}, {"text", OrNull(m.text)}});
    else
      messages.push_back({{"op", m.op}, {"number", m.number}});
  }
  doc["messages"] = messages;
  ordered progress = ordered::array();
  for (const ProgressRecord& p : context.progress())
    progress.push_back({{"percent", p.percent}, {"total", p.total}, {"messageNumber", p.messageNumber},
                        {"text", OrNull(p.text)}, {"answer", p.answer}});
  doc["progress"] = progress;
  if (host.importSession()) doc["import"] = ImportJson(*host.importSession());
  if (outcome.exportFiles)
    doc["export"] = {{"omfWritten", outcome.exportFiles->omfWritten},
                     {"deletedSourceFiles", outcome.exportFiles->deletedSourceFiles}};
  doc["refcounts"] = CountsJson(host.calls());
  doc["hostChecks"] = outcome.hostChecks;
  doc["journal"] = context.journal().Entries();
  return doc.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

std::string ReadTextFile(const std::string& path) {
  // Binary mode keeps line ends and byte counts as they are on disk. An empty file gives an empty
  // text, which Parse then refuses as invalid JSON.
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw DocumentError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text) {
  // Replaces the content of an existing file. When the open fails, the stream is already in a
  // failed state and the write does nothing, so the check after it reports that case too.
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.good()) throw DocumentError("cannot write " + path);
}

}  // namespace refhost
