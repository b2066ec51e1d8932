/*
 * Builds a random export session whose shape follows from the seed: one Dice feeds every choice,
 * in the order in which the code draws. A draw added, dropped or moved therefore shifts what later
 * draws yield for the same seed. Tracks are made one after the other, and within a track the clips
 * are laid from left to right, each looking back at its predecessor for a cross-fade and at the
 * track's latest source file for sharing.
 */
#include "SessionGenerator.h"

#include <random>

#include "refhost/Builders.h"
#include "refhost/HostPaths.h"

namespace {

class Dice {
 public:
  explicit Dice(std::uint32_t seed) : m_engine(seed) {}
  // Both ends are included, and low must not exceed high. The standard fixes what std::mt19937
  // yields but not how the distribution maps it, so another standard library may give another
  // session for the same seed.
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(m_engine);
  }
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  float Value(float low, float high) {
    // Whole thousandths, so that the session can be written down and read again exactly.
    return static_cast<float>(Between(static_cast<std::int64_t>(low * 1000), static_cast<std::int64_t>(high * 1000))) /
           1000.0f;
  }

 private:
  std::mt19937 m_engine;
};

const char* const kNames[] = {"Lead Vox", "Dialog", "FX", "Room Tone", "Gitarre Bjørn", "Ambience 2", "Müsik",
                              "Bass", "Kick", "verse A", "verse B", "take 1", "Ton für Szene", "Drums"};

std::string Name(Dice& dice) { return kNames[dice.Between(0, sizeof kNames / sizeof kNames[0] - 1)]; }

std::int64_t FadeLength(Dice& dice, std::int64_t room) {
  // Short de-click fades, fades around one video frame and long fades.
  static const std::int64_t kLengths[] = {1, 2, 7, 480, 959, 960, 961, 1000, 2400, 4801};
  std::int64_t length = kLengths[dice.Between(0, sizeof kLengths / sizeof kLengths[0] - 1)];
  // Zero means no fade. Callers pass a third of the clip's duration as room: at 12000 samples that
  // is 4000, so a drawn 4801 gives 0 while 2400 stays.
  return length < room ? length : 0;
}

}  // namespace

refhost::ExportSessionModel GenerateSession(std::uint32_t seed, const std::string& mediaFolder) {
  Dice dice(seed);
  refhost::ExportSessionModel session;
  session.name = "Round trip " + std::to_string(seed);
  std::int32_t nextFileId = 1, nextClipId = 100;
  // A session of exactly one track is refused ("There are no audio tracks."), as peers expect.
  const std::int64_t trackCount = dice.Between(2, 8);
  for (std::int64_t t = 0; t < trackCount; ++t) {
    static const std::int32_t kChannels[] = {1, 1, 1, 2, 2, 6};
    const std::int32_t channels = kChannels[dice.Between(0, 5)];
    const std::string format = channels == 1 && dice.Chance(30) ? "aif" : "wav";
    refhost::TrackModel track = refhost::AudioTrack(Name(dice) + " " + std::to_string(t + 1), {}, channels);
    if (dice.Chance(10)) track.name = "Spår " + std::to_string(t + 1);
    track.trackComponent = refhost::Fader(dice.Chance(30) ? 1.0f : dice.Value(0.1f, 1.5f));

    std::int64_t position = dice.Between(0, 3) == 0 ? 0 : dice.Between(1, 20000);
    const std::int64_t clipCount = dice.Between(1, 4);
    std::vector<refhost::KeyframeModel> panKeys;
    const bool panAutomated = channels <= 2 && dice.Chance(40);
    refhost::ClipModel* previous = nullptr;
    // Forgotten with each new track, so that a shared file has the track's channel count and
    // format.
    std::int32_t sharedFile = 0;
    std::int64_t sharedFrames = 0;
    for (std::int64_t c = 0; c < clipCount; ++c) {
      const std::int64_t duration = dice.Between(12000, 60000);
      const std::int64_t inPoint = dice.Chance(40) ? 0 : dice.Between(1, 30000);
      std::int32_t fileId = 0;
      // The file must reach the clip's last frame: one of 21500 frames serves in point 1000 with
      // duration 20000, but not with 21000.
      if (sharedFile != 0 && dice.Chance(50) && sharedFrames >= inPoint + duration) {
        fileId = sharedFile;
      } else {
        fileId = nextFileId++;
        const std::int64_t frames = inPoint + duration + dice.Between(0, 5000);
        const std::string path = refhost::ResolveAgainst(
            mediaFolder, "source " + std::to_string(fileId) + (format == "wav" ? ".wav" : ".aif"));
        session.sourceFiles.emplace_back(refhost::MadeSource(fileId, path, format, frames, channels));
        sharedFile = fileId;
        sharedFrames = frames;
      }
      refhost::ClipModel clip = refhost::Clip(nextClipId++, fileId, position, duration, inPoint, Name(dice));
      if (dice.Chance(10)) clip.name = "Szene " + std::to_string(c) + " \xC3\xA9t\xC3\xA9";

      const bool crossFade = previous && previous->fadeOut && dice.Chance(50);
      if (crossFade) {
        // The overlap is the length of the previous fade-out. With a previous clip at 1000,
        // duration 12000 and a fade-out from 11040, it is 960, and this clip starts at 12040 in
        // place of the position worked out before.
        const std::int64_t overlap = previous->duration - previous->fadeOut->startTime;
        clip.start = previous->start + previous->duration - overlap;
        clip.fadeIn = refhost::FadeModel{0, overlap};
        clip.crossFadeHeadClipId = previous->id;
        previous->crossFadeTailClipId = clip.id;
      } else if (dice.Chance(50)) {
        if (std::int64_t fade = FadeLength(dice, duration / 3)) clip.fadeIn = refhost::FadeModel{0, fade};
      }
      if (dice.Chance(50)) {
        if (std::int64_t fade = FadeLength(dice, duration / 3))
          clip.fadeOut = refhost::FadeModel{duration - fade, duration};
      }
      // Clip gain: static, automated, both or neither; automation may sit on the first and the last sample.
      const bool staticGain = dice.Chance(50);
      const bool automated = dice.Chance(40);
      if (staticGain || automated) {
        std::vector<refhost::KeyframeModel> keys;
        if (automated) {
          // Gain keys are placed from the in point, not from the clip's start on the track; the
          // pan keys below use track positions.
          std::int64_t at = dice.Chance(50) ? inPoint : inPoint + dice.Between(1, duration / 4);
          while (at < inPoint + duration) {
            keys.push_back({dice.Value(-24.0f, 6.0f), at});
            at += dice.Between(duration / 6, duration / 2);
          }
          if (dice.Chance(50)) keys.push_back({dice.Value(-24.0f, 6.0f), inPoint + duration - 1});
        }
        clip.gainComponent = refhost::ClipGain(staticGain ? dice.Value(0.1f, 2.0f) : 1.0f, keys);
      }
      if (panAutomated) {
        std::int64_t at = dice.Chance(50) ? clip.start : clip.start + dice.Between(1, duration / 2);
        if (c == 0 && dice.Chance(50)) at = 0;
        for (; at <= clip.start + duration; at += dice.Between(duration / 4, duration)) {
          // Clips that overlap or adjoin may offer a position already passed; skipping it keeps
          // the keys strictly rising, while the loop still steps on.
          if (!panKeys.empty() && at <= panKeys.back().position) continue;
          panKeys.push_back({dice.Value(0.0f, 1.0f), at});
        }
      }
      track.clips.emplace_back(std::move(clip));
      // Taken from the track because clip has been moved from. It is used before the next
      // emplace_back, which may relocate the elements.
      previous = &*track.clips.back();
      position = previous->start + previous->duration + (dice.Chance(40) ? 0 : dice.Between(1, 48000));
      if (previous->fadeOut && dice.Chance(60)) position = previous->start + previous->duration;
    }
    // Without a panner, which tracks of 2 or 6 channels may lack, the gathered keys are dropped.
    if (channels == 1 || dice.Chance(50)) track.panner = refhost::Panner(dice.Value(-100.0f, 100.0f), panKeys);
    session.tracks.emplace_back(std::move(track));
  }
  return session;
}
