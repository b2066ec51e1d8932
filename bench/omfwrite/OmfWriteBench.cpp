// Writing a composition: one sound track of N clips, each in a gain nest with a constant level
// and a three-point envelope, a dissolve between every second pair, the file closed. Time per
// clip should not grow with N.
#include <benchmark/benchmark.h>

#include <string>

#include "omfi/OMToolkitWrite.h"
#include "os/os_services.h"

namespace {

// Builds the same composition in each iteration, from file creation to close, and reports clips
// per second. One source and one gain effect definition are made up front and shared by all clips.
// Each round of the inner loop then wraps a source clip and its gain effect in a nest, appends the
// nest to the track's sequence and adds a dissolve or a filler. The track handle is closed before
// the file, and the file is deleted once timing is over.
void WriteTrack(benchmark::State& state) {
  const auto clips = static_cast<int>(state.range(0));
  const std::string path = os::TemporarySibling("bench-omfwrite.omf");
  omfsSessionStart();
  for (auto _ : state) {
    ToolkitFile* file = nullptr;
    ToolkitObject sound = nullptr, rational = nullptr, master = nullptr, fileMob = nullptr, comp = nullptr;
    omfsFileCreateRev2(path.c_str(), &file);
    omfiDatakindFindByName(file, "omfi:data:Sound", &sound, nullptr);
    omfiDatakindFindByName(file, "omfi:data:Rational", &rational, nullptr);
    omfmMasterMobNew(file, "Source", &master);
    omfmFileMobCreate(file, "source.aif", Rational{48000, 1}, "AIFC", &fileMob);
    // 48,000,000 samples are just enough for the largest run: 10,000 clips of 4,800 samples, taken
    // one after another.
    omfmMobAddEmptyRef(file, fileMob, 1, 48000000, sound, Rational{48000, 1});
    omfmMobAddMasterTrack(file, master, sound, 1, 1, "Master Track", fileMob);
    UID id{};
    // Source clips name their master by this id, not by the object.
    omfiMobGetMobID(file, master, &id);
    omfiCompMobCreate(file, "Bench", &comp);
    ToolkitSimpleTrack* track = nullptr;
    omfiTrackHandleOpenAudio(file, comp, 2, "Track 1", Rational{48000, 1}, &track);
    ToolkitObject gain = nullptr;
    omfiEffectDefCreate(file, "omfi:effect:MonoAudioGain", "Mono Audio Gain", "", -1, &gain);
    for (int i = 0; i < clips; ++i) {
      ToolkitObject clip = nullptr, level = nullptr, envelope = nullptr, effect = nullptr, input = nullptr, nest = nullptr;
      // Gains as fractions: 2^29 / 2^29 is 1 and 2^28 / 2^29 is 0.5.
      const Rational unity{1 << 29, 1 << 29}, half{1 << 28, 1 << 29};
      omfiSourceClipNew(file, sound, 4800, SourceRef{id, 1, i * 4800}, &clip);
      omfiConstValueCreate(file, rational, 4800, 8, &unity, &level);
      omfiVaryValueCreate(file, rational, 4800, &envelope);
      // Point times are fractions of the clip's length: 0, 2400 / 4800 = 0.5 and 1, so the gain
      // dips to half in the middle.
      omfiVaryValueAddControlPoint(file, envelope, Rational{0, 4800}, 0, rational, 8, &unity);
      omfiVaryValueAddControlPoint(file, envelope, Rational{2400, 4800}, 0, rational, 8, &half);
      omfiVaryValueAddControlPoint(file, envelope, Rational{4800, 4800}, 0, rational, 8, &unity);
      omfiEffectCreate(file, sound, 4800, gain, &effect);
      // Refers one slot back in the same nest, to the clip, which is why the clip is added before
      // the effect.
      omfiScopeRefCreate(file, sound, 4800, 0, 1, &input);
      omfiEffectAddArgSlot(file, effect, -1, input);
      omfiEffectAddArgSlot(file, effect, 1, level);
      omfiEffectAddArgSlot(file, effect, 2, envelope);
      omfsObjectCreate(file, "NEST", &nest);
      omfiComponentPutKindAndLength(file, nest, sound, 4800);
      omfiNestAddSlot(file, nest, clip);
      omfiNestAddSlot(file, nest, effect);
      omfiSequenceAddComponent(file, track->sequence, nest);
      // Odd rounds add a dissolve, even ones a filler, both 480 samples long.
      if (i % 2 == 1) omfiTrackHandleAddDissolve(track, 480);
      else omfiTrackHandleAddFiller(track, 480);
    }
    omfiTrackHandleClose(track);
    if (omfsFileCloseAndFree(file) != OM_ERR_NONE) state.SkipWithError("close failed");
  }
  omfsSessionStop();
  os::DeleteByName(path);
  // Counting clips as items makes the two sizes comparable: an equal rate means that the time per
  // clip did not grow.
  state.SetItemsProcessed(state.iterations() * clips);
}

BENCHMARK(WriteTrack)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
