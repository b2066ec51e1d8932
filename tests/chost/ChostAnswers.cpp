// The C test host's helper: turns a reference-host document into the C host's answer file
// (synthesising the export's source files as the reference host's runner does), and compares the
// C host's journal with the reference host's result for the same document.
//
//   chost_answers export SESSION.json ANSWERS
//   chost_answers import CONFIG.json ANSWERS
//   chost_answers compare RESULT.json JOURNAL
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "refhost/Documents.h"
#include "refhost/HostPaths.h"

namespace {

// Builds the answer file, one value to a line: the key, then " =" and the value, or " -" when
// there is none. An empty text gives "name =" and so stays distinct from an absent one, "name -".
// Nothing in the text marks nesting, so the order of the calls and the counts written before each
// group carry the structure.
class Answers {
 public:
  void Text(const char* key, const std::optional<std::string>& value) {
    m_out << key << (value ? " =" + *value : std::string(" -")) << '\n';
  }
  void Integer(const char* key, long long value) { m_out << key << " =" << value << '\n'; }
  void Present(const char* key, bool present) { m_out << key << (present ? " =" : " -") << '\n'; }
  // The count comes first, then each item after a space: 3 and 7 under the key k give "k =2 3 7",
  // and an empty list gives "k =0".
  void List(const char* key, const std::vector<long long>& items) {
    m_out << key << " =" << items.size();
    for (long long item : items) m_out << ' ' << item;
    m_out << '\n';
  }
  // Nine digits give every float back exactly.
  static std::string Number(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    return buf;
  }
  // Both keys are written whatever the script holds. An answers list that is present but empty
  // gives "progressAnswers =0", which differs from the "-" of an absent one.
  void Progress(const refhost::ProgressScript& p) {
    if (p.stopFromCall)
      Integer("progressStop", *p.stopFromCall);
    else
      Present("progressStop", false);
    if (p.answers)
      List("progressAnswers", {p.answers->begin(), p.answers->end()});
    else
      Present("progressAnswers", false);
  }
  std::string str() const { return m_out.str(); }

 private:
  std::ostringstream m_out;
};

// The presence line comes first, and for an absent component it is the only one. Otherwise the
// parameters follow their count, and each ends with its keyframes: "-" where it has none to offer,
// "=0" where the list exists but is empty.
void Component(Answers& a, const char* key, const std::optional<refhost::ComponentModel>& c) {
  a.Present(key, c.has_value());
  if (!c) return;
  a.Text("componentId", c->componentId);
  a.Text("displayName", c->displayName);
  a.Integer("parameters", static_cast<long long>(c->parameters.size()));
  for (const refhost::ParameterModel& p : c->parameters) {
    a.Text("name", p.name);
    a.Text("value", p.value ? std::optional<std::string>(Answers::Number(*p.value)) : std::nullopt);
    if (!p.keyframes) {
      a.Present("keyframes", false);
      continue;
    }
    a.Integer("keyframes", static_cast<long long>(p.keyframes->size()));
    // Value and position share one line, so 0.5 at position 48000 gives "keyframe =0.5 48000".
    for (const refhost::KeyframeModel& k : *p.keyframes)
      a.Text("keyframe", Answers::Number(k.value) + " " + std::to_string(k.position));
  }
}

// An absent fade stays nullopt, which Text writes as "-"; a present one becomes its start and end
// with a space between.
std::optional<std::string> Fade(const std::optional<refhost::FadeModel>& f) {
  if (!f) return std::nullopt;
  return std::to_string(f->startTime) + " " + std::to_string(f->endTime);
}

// Writes the session's own values first, then the source files, then each track with its
// components and clips. The counts are those of the document's lists, empty entries included.
std::string ExportAnswers(const refhost::ExportDocument& doc) {
  const refhost::ExportSessionModel& s = doc.session;
  Answers a;
  a.Text("path", doc.path);
  a.Text("name", s.name);
  a.Integer("sampleRate", s.sampleRate);
  a.Integer("bitDepth", s.bitDepth);
  const refhost::TimeFormatModel& t = s.timeFormat;
  a.List("timeFormat", {t.timeFormat, t.frameRate, t.ntsc, t.dropFrame, t.extra});
  a.Integer("startOffset", s.startOffset);
  a.Integer("embedMedia", s.embedMedia);
  a.Integer("messageList", s.messageList);
  a.Text("keyframeValueScale", refhost::ValueScaleName(s.keyframeValueScale));
  a.Progress(s.progress);
  a.Integer("sourceFiles", static_cast<long long>(s.sourceFiles.size()));
  for (const auto& f : s.sourceFiles) {
    // An empty entry is counted above and still gets its "-" line, so the entries after it keep
    // their index. Tracks and clips are treated the same way.
    a.Present("sourceFile", f.has_value());
    if (!f) continue;
    a.Integer("id", f->id);
    a.Integer("sampleCount", f->sampleCount);
    a.Text("path", f->path);
  }
  a.Integer("tracks", static_cast<long long>(s.tracks.size()));
  for (const auto& track : s.tracks) {
    a.Present("track", track.has_value());
    if (!track) continue;
    a.Integer("kind", track->kind);
    a.Text("name", track->name);
    a.Integer("channelCount", track->channelCount);
    a.Integer("automationMode", track->automationMode);
    Component(a, "trackComponent", track->trackComponent);
    Component(a, "panner", track->panner);
    a.Integer("clips", static_cast<long long>(track->clips.size()));
    for (const auto& c : track->clips) {
      a.Present("clip", c.has_value());
      if (!c) continue;
      a.Integer("id", c->id);
      a.Integer("fileId", c->fileId);
      a.Integer("inPoint", c->inPoint);
      a.Integer("duration", c->duration);
      a.Integer("start", c->start);
      a.Text("name", c->name);
      a.Integer("crossFadeHeadClipId", c->crossFadeHeadClipId);
      a.Integer("crossFadeTailClipId", c->crossFadeTailClipId);
      a.Text("fadeIn", Fade(c->fadeIn));
      a.Text("fadeOut", Fade(c->fadeOut));
      Component(a, "gainComponent", c->gainComponent);
    }
  }
  return a.str();
}

std::string ImportAnswers(const refhost::ImportDocument& doc) {
  const refhost::ImportSessionModel& s = doc.session;
  Answers a;
  a.Text("path", doc.path);
  a.Text("assetFolder", s.assetFolder);
  a.Integer("messageList", s.messageList);
  a.Text("gainValueScale", refhost::ValueScaleName(s.gainValueScale));
  a.Integer("locators", static_cast<long long>(s.locators.size()));
  // Each pair takes two lines, the locator and then what it resolves to, so the count above is of
  // pairs and not of lines.
  for (const auto& [from, to] : s.locators) {
    a.Text("locator", from);
    a.Text("resolvesTo", to);
  }
  a.Progress(s.progress);
  // List takes long long items, so the 32-bit lists of the document are copied into wider ones.
  auto list = [](const std::vector<std::int32_t>& items) { return std::vector<long long>(items.begin(), items.end()); };
  a.List("refuseMediaAssetIds", list(s.refuse.mediaAssetIds));
  a.List("refuseTrackCalls", list(s.refuse.trackCalls));
  a.Integer("refuseAllTracks", s.refuse.allTracks);
  a.List("refuseClipIds", list(s.refuse.clipIds));
  // The switches are told apart only by their position in the list, so their order here is part of
  // the format.
  a.List("trackParts", {s.trackParts.panner, s.trackParts.pannerKeyframes, s.trackParts.fader});
  a.List("clipParts", {s.clipParts.fadeIn, s.clipParts.fadeOut, s.clipParts.gainComponent, s.clipParts.gainKeyframes});
  return a.str();
}

// A line break at the end of the text adds no entry, but a blank line within it counts as one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A journal written with CR LF line ends would otherwise differ from the expected entries on
    // every line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// 0 when the journals are the same line for line and the reference host's counts balanced.
int Compare(const std::string& resultPath, const std::string& journalPath) {
  // Malformed JSON or a missing key throws, which main reports with exit code 2 rather than as a
  // difference.
  nlohmann::json result = nlohmann::json::parse(refhost::ReadTextFile(resultPath));
  std::vector<std::string> expected = result.at("journal").get<std::vector<std::string>>();
  std::vector<std::string> actual = Lines(refhost::ReadTextFile(journalPath));
  int faults = 0;
  const nlohmann::json& counts = result.at("refcounts");
  // An imbalance is counted but does not end the comparison, so a difference between the journals
  // is reported as well.
  if (!counts.at("leaked").empty() || !counts.at("overReleased").empty()) {
    std::fprintf(stderr, "the reference host's counts did not balance: %s\n", counts.dump().c_str());
    ++faults;
  }
  std::size_t n = std::min(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (expected[i] == actual[i]) continue;
    std::fprintf(stderr, "journal entry %zu differs:\n  reference host: %s\n  C host:         %s\n", i + 1,
                 expected[i].c_str(), actual[i].c_str());
    // Stops at the first difference, since one missing or extra entry can shift all those after
    // it.
    return faults + 1;
  }
  // Reached only when the first n entries agree, so entry n of the longer journal is the first
  // extra one: with 5 expected and 3 actual, n is 3 and expected[3] is shown.
  if (expected.size() != actual.size()) {
    std::fprintf(stderr, "the reference host's journal has %zu entries, the C host's %zu; first extra: %s\n",
                 expected.size(), actual.size(), (expected.size() > n ? expected[n] : actual[n]).c_str());
    return faults + 1;
  }
  std::printf("%zu journal entries agree\n", n);
  // Not always 0 here: unbalanced counts still fail a run whose journals agree.
  return faults;
}

}  // namespace

// Exits with 0 on success, 1 when a comparison finds a fault, and 2 for wrong usage, an unknown
// command or an exception.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: chost_answers export|import DOCUMENT ANSWERS | compare RESULT JOURNAL\n", stderr);
    return 2;
  }
  const std::string command = argv[1], input = argv[2], output = argv[3];
  try {
    if (command == "compare") return Compare(input, output) == 0 ? 0 : 1;
    std::string folder = refhost::FolderOf(input);
    if (command == "export") {
      refhost::ExportDocument doc = refhost::ParseExportDocument(refhost::ReadTextFile(input), folder);
      // Comes before the answers are written, so an exception here leaves the answer file
      // untouched.
      refhost::PrepareSourceFiles(doc.session);
      refhost::WriteTextFile(output, ExportAnswers(doc));
    } else if (command == "import") {
      refhost::WriteTextFile(output, ImportAnswers(refhost::ParseImportDocument(refhost::ReadTextFile(input), folder)));
    } else {
      std::fprintf(stderr, "chost_answers: unknown command %s\n", command.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "chost_answers: %s\n", e.what());
    return 2;
  }
  return 0;
}
