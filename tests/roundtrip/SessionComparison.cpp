/*
 * Compares an imported session with the expected one and gathers a line of text for each
 * difference it reports. CompareSessions walks both track lists in step, then the clips of each
 * track, and hands automation to CompareCurves and media to CompareAudio. They share one
 * Collector, so a difference does not end the walk and the lines come out in session order. Tracks
 * and clips are paired by index, so one missing in the middle shifts the pairs after it. The
 * input's expected and imported pointers must be set, and session too once there is a clip to
 * compare.
 */
#include "SessionComparison.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "refhost/HostPaths.h"
#include "refhost/MediaSynth.h"
#include "support/AiffSamples.h"

namespace {

constexpr float kGainTolerance = 1e-3f;
// Clip gain curves are compared in decibels, so they need a tolerance of their own.
constexpr float kDecibelTolerance = 0.05f;

// Holds only a reference, so the vector must outlive the collector.
class Collector {
 public:
  explicit Collector(std::vector<std::string>& out) : m_out(out) {}
  void Add(const std::string& where, const std::string& what) { m_out.push_back(where + ": " + what); }
  // An unset value counts as a difference, even when the expected value is zero.
  template <class T>
  void Equal(const std::string& where, const char* field, const T& expected, const std::optional<T>& actual) {
    if (!actual || *actual != expected) {
      std::ostringstream s;
      s << field << " is ";
      if (actual) s << *actual; else s << "not set";
      s << ", exported " << expected;
      Add(where, s.str());
    }
  }

 private:
  std::vector<std::string>& m_out;
};

// Linear between points, constant before the first and after the last; several points at one
// position give that position the value of the last of them.
float CurveAt(const std::vector<CurvePoint>& curve, std::int64_t position) {
  // No points read as 0, so a caller that must tell "no curve" from "flat at 0" has to test for
  // emptiness itself.
  if (curve.empty()) return 0.0f;
  if (position <= curve.front().position) {
    float v = curve.front().value;
    // The points must be sorted by position. With 0@100 and -6@100, position 50 gives 0, the first
    // point's value, and position 100 gives -6, the last one's.
    for (const CurvePoint& p : curve)
      if (p.position == curve.front().position) v = p.value;
    return position < curve.front().position ? curve.front().value : v;
  }
  for (std::size_t i = 1; i < curve.size(); ++i) {
    const CurvePoint& a = curve[i - 1];
    const CurvePoint& b = curve[i];
    if (position > b.position) continue;
    if (position == b.position) {
      float v = b.value;
      for (std::size_t j = i; j < curve.size() && curve[j].position == position; ++j) v = curve[j].value;
      return v;
    }
    if (b.position == a.position) return b.value;
    // The differences are taken as integers and divided as doubles, because a float cannot hold
    // every position above 2^24. Between 0@1000 and -6@3000, position 1500 gives f = 0.25 and the
    // value -1.5.
    const double f = static_cast<double>(position - a.position) / static_cast<double>(b.position - a.position);
    return static_cast<float>(a.value + (b.value - a.value) * f);
  }
  return curve.back().value;
}

// The clip's name, or that name made unique among the file's media channels ("<name>_<n>").
bool SameClipName(const std::string& expected, const std::optional<std::string>& actual) {
  if (!actual) return false;
  if (*actual == expected) return true;
  const std::string prefix = expected + "_";
  // At least one character must follow the underscore: for "Vox", "Vox_2" goes on to the digit
  // test, while "Vox_" and "Voxes" fail here.
  if (actual->size() <= prefix.size() || actual->compare(0, prefix.size(), prefix) != 0) return false;
  return actual->find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Gathers the points in stored order without sorting them. A null component gives an empty curve,
// just like a parameter without keyframes.
std::vector<CurvePoint> Keys(const refhost::ImportComponentObject* component, std::int32_t parameter) {
  std::vector<CurvePoint> out;
  if (!component) return out;
  for (const refhost::ParameterRecord& p : component->parameters)
    if (p.index == parameter && p.keyframes)
      for (const refhost::AddedKeyframe& k : p.keyframes->keyframes) out.push_back({k.position, k.value});
  return out;
}

// The first record with this index decides; later ones are not looked at.
std::optional<float> ParameterValue(const refhost::ImportComponentObject* component, std::int32_t parameter) {
  if (!component) return std::nullopt;
  for (const refhost::ParameterRecord& p : component->parameters)
    if (p.index == parameter) return p.value;
  return std::nullopt;
}

std::string CurveText(const std::vector<CurvePoint>& curve) {
  std::ostringstream s;
  for (const CurvePoint& p : curve) s << " " << p.value << "@" << p.position;
  return s.str();
}

// Both curves at every point of either that lies in one of `spans` (closed ranges).
void CompareCurves(Collector& out, const std::string& where, const char* what, const std::vector<CurvePoint>& expected,
                   const std::vector<CurvePoint>& actual, const std::vector<std::pair<std::int64_t, std::int64_t>>& spans,
                   float tolerance) {
  auto inSpan = [&](std::int64_t p) {
    for (const auto& s : spans)
      if (p >= s.first && p <= s.second) return true;
    return false;
  };
  // Taking the points of both sides finds an extra imported point between two exported ones, which
  // the exported points alone could miss.
  for (const auto* side : {&expected, &actual}) {
    for (const CurvePoint& p : *side) {
      // Values at points outside the spans are not compared, so a curve may differ there without a
      // report.
      if (!inSpan(p.position)) continue;
      const float e = CurveAt(expected, p.position), a = CurveAt(actual, p.position);
      if (std::fabs(e - a) > tolerance) {
        std::ostringstream s;
        s << what << " at " << p.position << " is " << a << ", exported " << e << " (exported" << CurveText(expected)
          << "; imported" << CurveText(actual) << ")";
        out.Add(where, s.str());
        // One line per pair of curves is enough, since it already lists all points of both.
        return;
      }
    }
  }
}

// The result points into the session's own list and must not outlive it.
const refhost::SourceFileModel* SourceFile(const refhost::ExportSessionModel& session, std::int32_t id) {
  for (const auto& f : session.sourceFiles)
    if (f && f->id == id) return &*f;
  return nullptr;
}

void CompareAudio(Collector& out, const std::string& where, const ExpectedClip& clip, const refhost::MediaAssetObject* asset,
                  const ComparisonInput& input) {
  const refhost::SourceFileModel* source = SourceFile(*input.session, clip.fileId);
  if (!asset || !asset->filePath || !source || !source->make) {
    out.Add(where, "has no media asset with a path");
    return;
  }
  // Media that is not embedded must be the source file itself, so comparing the files' identity
  // replaces reading samples.
  if (!input.embedded) {
    std::error_code ec;
    // With an error code, equivalent returns false instead of throwing when it fails, so a path
    // that leads nowhere is reported as a difference.
    if (!std::filesystem::equivalent(refhost::FsPath(*asset->filePath), refhost::FsPath(*source->path), ec))
      out.Add(where, "media asset " + *asset->filePath + " does not name the source " + *source->path);
    return;
  }
  const std::optional<AiffSamples> audio = ReadAiffSamples(*asset->filePath);
  if (!audio || audio->channels != 1) {
    out.Add(where, "media asset " + *asset->filePath + " is no one-channel AIFF file");
    return;
  }
  const std::int64_t frames = source->make->frames;
  // The clip reads from its in point on: in point 1000 and duration 500 need at least 1500
  // samples.
  if (static_cast<std::int64_t>(audio->samples.size()) < clip.inPoint + clip.duration) {
    out.Add(where, "media holds " + std::to_string(audio->samples.size()) + " samples, the clip needs " +
                            std::to_string(clip.inPoint + clip.duration));
    return;
  }
  // Compares from the start of the media, not just the clip's part, up to the end of the shorter
  // of the two. The file has one channel, so clip.channel selects which source channel to
  // synthesize for it.
  for (std::int64_t f = 0; f < frames && f < static_cast<std::int64_t>(audio->samples.size()); ++f) {
    const std::int32_t want = refhost::SynthSample(f, clip.channel, source->make->bits);
    if (audio->samples[static_cast<std::size_t>(f)] != want) {
      out.Add(where, "sample " + std::to_string(f) + " is " + std::to_string(audio->samples[static_cast<std::size_t>(f)]) +
                              ", the source's channel " + std::to_string(clip.channel) + " has " + std::to_string(want));
      return;
    }
  }
}

}  // namespace

std::vector<std::string> CompareSessions(const ComparisonInput& input) {
  std::vector<std::string> differences;
  Collector out(differences);
  const std::vector<ExpectedTrack>& expected = *input.expected;
  const refhost::ImportSessionObject& imported = *input.imported;
  std::map<std::int32_t, const refhost::MediaAssetObject*> assets;
  for (const refhost::MediaAssetObject* a : imported.mediaAssets) assets[a->id] = a;

  if (imported.tracks.size() != expected.size())
    out.Add("session", std::to_string(imported.tracks.size()) + " tracks, exported " + std::to_string(expected.size()));
  // Stopping at the shorter list still compares the tracks both sides have after a count mismatch
  // was reported.
  for (std::size_t t = 0; t < expected.size() && t < imported.tracks.size(); ++t) {
    const ExpectedTrack& et = expected[t];
    const refhost::ImportTrackObject& it = *imported.tracks[t];
    const std::string where = "track " + std::to_string(t + 1) + " \"" + et.name + "\"";
    out.Equal(where, "name", et.name, it.name);
    const std::optional<float> volume = ParameterValue(it.fader, 0);
    if (!volume || std::fabs(*volume - et.volume) > kGainTolerance)
      out.Add(where, "volume " + (volume ? std::to_string(*volume) : "not set") + ", exported " + std::to_string(et.volume));

    std::vector<std::pair<std::int64_t, std::int64_t>> clipSpans;
    // Pan points lie on the track's timeline, so the spans run from each clip's start to its end
    // there.
    for (const ExpectedClip& c : et.clips) clipSpans.push_back({c.start, c.start + c.duration});
    const std::vector<CurvePoint> panKeys = Keys(it.panner, 0);
    if (et.panKeys.empty()) {
      const std::optional<float> pan = ParameterValue(it.panner, 0);
      // Dividing by 200 scales the pan difference to the gain tolerance, so about 0.2 pan units
      // pass: 50 against 50.15 gives 0.00075.
      if (!pan || std::fabs(*pan - et.pan) / 200.0f > kGainTolerance)
        out.Add(where, "pan " + (pan ? std::to_string(*pan) : "not set") + ", exported " + std::to_string(et.pan));
      if (it.panAutomated.value_or(false)) out.Add(where, "pan is automated:" + CurveText(panKeys));
    } else {
      if (!it.panAutomated.value_or(false)) out.Add(where, "pan is not automated, exported" + CurveText(et.panKeys));
      CompareCurves(out, where, "pan", et.panKeys, panKeys, clipSpans, kGainTolerance);
    }

    if (it.clips.size() != et.clips.size())
      out.Add(where, std::to_string(it.clips.size()) + " clips, exported " + std::to_string(et.clips.size()));
    for (std::size_t c = 0; c < et.clips.size() && c < it.clips.size(); ++c) {
      const ExpectedClip& ec = et.clips[c];
      const refhost::ImportClipObject& ic = *it.clips[c];
      const std::string at = where + " clip " + std::to_string(c) + " \"" + ec.name + "\"";
      // Equal is called for its message; its exact test is bound to fail once SameClipName has
      // refused the name.
      if (!SameClipName(ec.name, ic.name)) out.Equal(at, "name", ec.name, ic.name);
      out.Equal(at, "start", ec.start, ic.start);
      out.Equal(at, "in point", ec.inPoint, ic.inPoint);
      out.Equal(at, "duration", ec.duration, ic.duration);
      // A missing fade has length 0, which matches an expected length of 0.
      const std::int64_t fadeIn = ic.fadeIn ? ic.fadeIn->record.endTime.value_or(0) - ic.fadeIn->record.startTime.value_or(0) : 0;
      const std::int64_t fadeOut = ic.fadeOut ? ic.fadeOut->record.endTime.value_or(0) - ic.fadeOut->record.startTime.value_or(0) : 0;
      out.Equal(at, "fade-in length", ec.fadeIn, std::optional<std::int64_t>(fadeIn));
      out.Equal(at, "fade-out length", ec.fadeOut, std::optional<std::int64_t>(fadeOut));
      // The lengths alone would not show a fade that has the right size but sits in the wrong
      // place.
      if (ic.fadeIn && ic.fadeIn->record.startTime.value_or(0) != 0) out.Add(at, "fade-in does not start at the clip's start");
      if (ic.fadeOut && ic.fadeOut->record.endTime != ic.duration) out.Add(at, "fade-out does not end at the clip's end");
      const refhost::ImportClipObject* before = c > 0 ? it.clips[c - 1] : nullptr;
      // A cross-fade counts only when both clips name each other: this one's head link and the
      // previous one's tail link.
      const bool linked = before && ic.crossFadeHeadClipId == before->id && before->crossFadeTailClipId == ic.id;
      // The second part catches a one-sided head link, which leaves `linked` false and would
      // otherwise pass where no cross-fade is expected.
      if (linked != ec.crossFadeWithPrevious || (!ec.crossFadeWithPrevious && ic.crossFadeHeadClipId))
        out.Add(at, ec.crossFadeWithPrevious ? "is not cross-faded with the clip before" : "has a cross-fade link");

      // In the gain component, parameter 1 is the static gain and parameter 0 the automation. An
      // unset static gain reads as 1.0, whereas an unset track volume is a difference.
      const std::optional<float> gain = ParameterValue(ic.gainComponent, 1);
      if (std::fabs(gain.value_or(1.0f) - ec.staticGain) > kGainTolerance)
        out.Add(at, "static gain " + std::to_string(gain.value_or(1.0f)) + ", exported " + std::to_string(ec.staticGain));
      const std::vector<CurvePoint> gainKeys = Keys(ic.gainComponent, 0);
      // Presence is compared first because CurveAt reads an empty curve as 0: keyframes that all
      // lie at 0 dB would otherwise equal no keyframes.
      if (ec.gainKeys.empty() != gainKeys.empty())
        out.Add(at, "gain keyframes" + CurveText(gainKeys) + ", exported" + CurveText(ec.gainKeys));
      else
        CompareCurves(out, at, "gain (dB)", ec.gainKeys, gainKeys, {{ec.inPoint, ec.inPoint + ec.duration}}, kDecibelTolerance);

      // Looking up an unknown ID yields a null pointer, which CompareAudio reports as a missing
      // asset.
      const refhost::MediaAssetObject* asset = ic.mediaAssetId ? assets[*ic.mediaAssetId] : nullptr;
      CompareAudio(out, at, ec, asset, input);
    }
  }
  return differences;
}

std::string DescribeDifferences(const std::vector<std::string>& differences) {
  std::string text;
  for (const std::string& d : differences) text += "  " + d + "\n";
  return text;
}
