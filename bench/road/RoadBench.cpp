// Export and import through OMF.vesp, as an editor drives it.
//
//   bench_road [--clips 1000,10000,100000] [--audio-bytes 1073741824] [--plugin OMF.vesp] [--keep DIR]
//
// Clip runs: a session of N short clips over four tracks (fades on every third clip, a gain
// envelope on every fifth, referenced media) is exported, and the file imported; each prints its
// time and peak memory per clip. Audio runs: mono and stereo sources of 16- and 24-bit audio
// totalling the given size are exported embedded and the file imported; each prints its time
// beside a plain copy of the same bytes (the sources for the export, the OMF file for the import)
// and the ratio; both start with the system's earlier writes on disk, so that neither pays for
// the other's. An embedded export deletes its sources once they are in the file: "rm s" is what
// deleting the copied files took, the part of the export's time that a copy does not have.
// --clips 0 or --audio-bytes 0 leaves those runs out. Every run is a child process of its own.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"
#include "support/BenchSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kClipFrames = 4800;
constexpr std::int64_t kGapFrames = 960;
constexpr int kTracks = 4;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Processor time of this process so far (user and system): steadier than the wall clock on a
// machine whose disk others are using.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory now (Linux), in megabytes; the peak comes from BenchSupport.
double CurrentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

refhost::SourceFileModel Source(int id, const std::string& path, const char* format, int bits, int channels,
                                std::int64_t frames) {
  refhost::SourceFileModel s;
  s.id = id;
  s.path = path;
  s.sampleCount = frames * channels;
  s.make = refhost::SynthRequest{};
  s.make->format = format;
  s.make->bits = bits;
  s.make->channels = channels;
  s.make->frames = frames;
  return s;
}

refhost::ExportDocument ClipSession(int clips, const std::string& folder) {
  refhost::ExportDocument doc;
  doc.path = folder + "/clips.omf";
  refhost::ExportSessionModel& s = doc.session;
  s.name = "Clip Session";
  s.sourceFiles.push_back(Source(1, folder + "/media/voice.wav", "wav", 16, 1, 48000));
  s.sourceFiles.push_back(Source(2, folder + "/media/bed.aif", "aif", 16, 2, 48000));
  s.sourceFiles.push_back(Source(3, folder + "/media/fx.aif", "aif", 16, 1, 24000));
  for (int t = 0; t < kTracks; ++t) {
    refhost::TrackModel track;
    track.name = "Track " + std::to_string(t + 1);
    track.channelCount = t % 3 == 1 ? 2 : 1;
    s.tracks.push_back(track);
  }
  std::vector<std::int64_t> next(kTracks, 0);
  for (int n = 1; n <= clips; ++n) {
    const int t = (n - 1) % kTracks;
    const auto& source = *s.sourceFiles[t % 3];
    const std::int64_t frames = source.make->frames;
    refhost::ClipModel c;
    c.id = n;
    c.fileId = source.id;
    c.inPoint = (n * 480) % (frames - kClipFrames + 1);
    c.duration = kClipFrames;
    c.start = next[t];
    next[t] += kClipFrames + kGapFrames;
    c.name = "clip " + std::to_string(n);
    if (n % 3 == 0) {
      c.fadeIn = refhost::FadeModel{0, 480};
      c.fadeOut = refhost::FadeModel{kClipFrames - 960, kClipFrames};
    }
    if (n % 5 == 0) {
      refhost::ComponentModel gain;
      refhost::ParameterModel volume;
      volume.name = "volume";
      volume.value = 0.0f;
      volume.keyframes = std::vector<refhost::KeyframeModel>{{0.0f, 0}, {-6.0f, kClipFrames / 2}, {0.0f, kClipFrames - 1}};
      refhost::ParameterModel level;
      level.name = "static gain";
      level.value = 0.8f;
      gain.parameters = {volume, level};
      c.gainComponent = gain;
    }
    s.tracks[t]->clips.push_back(c);
  }
  return doc;
}

// One clip per source, each source a whole file of `bytes` / 4 of audio with `channels` channels
// interleaved, played by a track of as many channels.
refhost::ExportDocument AudioSession(int bits, int channels, std::uint64_t bytes, const std::string& folder) {
  refhost::ExportDocument doc;
  doc.path = folder + "/audio.omf";
  refhost::ExportSessionModel& s = doc.session;
  s.name = "Audio Session";
  s.bitDepth = bits;
  s.embedMedia = true;
  const std::int64_t frames = static_cast<std::int64_t>(bytes / 4 / static_cast<std::uint64_t>(bits / 8 * channels));
  for (int i = 0; i < 4; ++i) {
    const bool wave = i % 2 == 0;
    s.sourceFiles.push_back(Source(i + 1, folder + "/media/source" + std::to_string(i) + (wave ? ".wav" : ".aif"),
                                   wave ? "wav" : "aif", bits, channels, frames));
    refhost::TrackModel track;
    track.name = "Track " + std::to_string(i + 1);
    track.channelCount = channels;
    refhost::ClipModel c;
    c.id = i + 1;
    c.fileId = i + 1;
    c.duration = frames;
    c.name = "take " + std::to_string(i + 1);
    track.clips.push_back(c);
    s.tracks.push_back(track);
  }
  return doc;
}

// A plain copy: whole reads and writes of 1 MiB, as a copy program does; then the copies are
// deleted, timed on their own.
double CopyOnce(const std::vector<std::string>& files, const std::string& folder, double* cpu, double* removal) {
  fs::create_directories(folder);
  std::vector<char> buffer(1 << 20);
  ::sync();
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  for (const std::string& from : files) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen((folder + "/" + fs::path(from).filename().string()).c_str(), "wb");
    if (!in || !out) std::abort();
    std::setvbuf(in, nullptr, _IONBF, 0);
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    std::fclose(out);
  }
  const double seconds = Seconds(start);
  *cpu = CpuSeconds() - cpuStart;
  // On disk first, as the export's sources are when it deletes them.
  ::sync();
  const auto removing = Clock::now();
  fs::remove_all(folder);
  *removal = Seconds(removing);
  return seconds;
}

// The best of three copies: the physical limit the conversions are held against, as little
// disturbed by the machine's other work as three tries allow.
double CopySeconds(const std::vector<std::string>& files, const std::string& folder, double* cpu, double* removal) {
  double best = 0;
  for (int i = 0; i < 3; ++i) {
    double c = 0, r = 0;
    const double s = CopyOnce(files, folder, &c, &r);
    if (i == 0 || s < best) best = s, *cpu = c;
    if (i == 0 || r < *removal) *removal = r;
  }
  return best;
}

std::uint64_t SizeOf(const std::vector<std::string>& files) {
  std::uint64_t total = 0;
  for (const std::string& f : files) total += fs::file_size(f);
  return total;
}

struct Outcome {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;
  double baseMegabytes = 0;
  double peakMegabytes = 0;
};

// One timed conversion through the loaded library, with the memory it began from and its peak.
template <typename Run>
Outcome Measure(const std::string& plugin, Run run) {
  refhost::PluginLibrary library;
  if (!library.Open(plugin)) return {};
  Outcome o;
  o.baseMegabytes = CurrentMegabytes();
  ::sync();
  const auto start = Clock::now();
  const double cpuStart = CpuSeconds();
  const refhost::RunOutcome outcome = run(library.Entry());
  o.seconds = Seconds(start);
  o.cpuSeconds = CpuSeconds() - cpuStart;
  o.peakMegabytes = PeakMegabytes();
  o.ok = outcome.Succeeded();
  return o;
}

Outcome Export(const std::string& plugin, refhost::ExportDocument doc, bool prepare) {
  // Large sources are made by a process of their own, so that their making is not in the peak.
  if (prepare) refhost::PrepareSourceFiles(doc.session);
  for (auto& s : doc.session.sourceFiles) s->make.reset();
  return Measure(plugin, [&](auto entry) { return refhost::RunExportDocument(doc, entry); });
}

Outcome Import(const std::string& plugin, const std::string& file, const std::string& assets) {
  refhost::ImportDocument doc;
  doc.path = file;
  doc.session.assetFolder = assets;
  return Measure(plugin, [&](auto entry) { return refhost::RunImportDocument(doc, entry); });
}

// Child side: one run, its outcome on stdout as "ok seconds base peak copy-seconds bytes cpu
// copy-cpu removal-seconds".
int RunOne(const std::vector<std::string>& a, const std::string& plugin) {
  const std::string& what = a[0];
  const std::string& folder = a[2];
  // The plug-in keeps its log under the user's data folder; each run gets one of its own.
  fs::create_directories(folder + "/appdata");
  ::setenv("XDG_DATA_HOME", (folder + "/appdata").c_str(), 1);
  Outcome o;
  double copy = 0, copyCpu = 0, removal = 0;
  std::uint64_t bytes = 0;
  if (what == "clips-export") {
    o = Export(plugin, ClipSession(std::atoi(a[1].c_str()), folder), true);
  } else if (what == "clips-import") {
    o = Import(plugin, folder + "/clips.omf", folder + "/assets");
  } else if (what == "audio-prepare") {
    refhost::PrepareSourceFiles(
        AudioSession(std::atoi(a[1].c_str()), std::atoi(a[4].c_str()), std::strtoull(a[3].c_str(), nullptr, 10), folder)
            .session);
    o.ok = true;
  } else if (what == "audio-export") {
    const int bits = std::atoi(a[1].c_str());
    refhost::ExportDocument doc =
        AudioSession(bits, std::atoi(a[4].c_str()), std::strtoull(a[3].c_str(), nullptr, 10), folder);
    std::vector<std::string> sources;
    for (auto& s : doc.session.sourceFiles) sources.push_back(*s->path);
    // Copied first: an embedded export removes the sources it has taken in.
    copy = CopySeconds(sources, folder + "/copy", &copyCpu, &removal);
    bytes = SizeOf(sources);
    o = Export(plugin, doc, false);
  } else if (what == "audio-import") {
    o = Import(plugin, folder + "/audio.omf", folder + "/assets");
    copy = CopySeconds({folder + "/audio.omf"}, folder + "/copy", &copyCpu, &removal);
    bytes = SizeOf({folder + "/audio.omf"});
  }
  std::printf("%d %.6f %.3f %.3f %.6f %llu %.6f %.6f %.6f\n", o.ok ? 1 : 0, o.seconds, o.baseMegabytes,
              o.peakMegabytes, copy, static_cast<unsigned long long>(bytes), o.cpuSeconds, copyCpu, removal);
  return o.ok ? 0 : 1;
}

struct Child {
  bool ok = false;
  Outcome o;
  double copySeconds = 0, copyCpuSeconds = 0, removalSeconds = 0;
  std::uint64_t bytes = 0;
};

Child Spawn(const std::string& self, const std::string& plugin, const std::string& args) {
  const std::string command = "\"" + self + "\" --plugin \"" + plugin + "\" --one " + args;
  Child c;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return c;
  int ok = 0;
  unsigned long long bytes = 0;
  const int n = std::fscanf(pipe, "%d %lf %lf %lf %lf %llu %lf %lf %lf", &ok, &c.o.seconds, &c.o.baseMegabytes,
                            &c.o.peakMegabytes, &c.copySeconds, &bytes, &c.o.cpuSeconds, &c.copyCpuSeconds,
                            &c.removalSeconds);
  c.ok = pclose(pipe) == 0 && n == 9 && ok == 1;
  c.bytes = bytes;
  return c;
}

std::vector<long long> NumberList(const std::string& text) {
  std::vector<long long> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoll(item.c_str()));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string plugin = OMF_PLUGIN_PATH, keep, clipList = "1000,10000,100000";
  unsigned long long audioBytes = 1ull << 30;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--plugin") plugin = args[++i];
    else if (args[i] == "--one") return RunOne({args.begin() + static_cast<long>(i) + 1, args.end()}, plugin);
    else if (args[i] == "--clips") clipList = args[++i];
    else if (args[i] == "--audio-bytes") audioBytes = std::strtoull(args[++i].c_str(), nullptr, 10);
    else if (args[i] == "--keep") keep = args[++i];
  }
  const fs::path root = keep.empty() ? fs::temp_directory_path() / ("bench-road-" + std::to_string(::getpid())) : fs::path(keep);
  int failures = 0;

  // Memory per clip: the peak above what the process held before the conversion, over the clips.
  std::printf("%-22s %10s %12s %10s %14s\n", "run", "seconds", "us/clip", "peak MB", "KB/clip");
  for (long long clips : NumberList(clipList)) {
    if (clips <= 0) continue;
    const std::string folder = (root / ("clips-" + std::to_string(clips))).string();
    fs::create_directories(folder);
    for (const char* road : {"clips-export", "clips-import"}) {
      Child c = Spawn(argv[0], plugin, std::string(road) + " " + std::to_string(clips) + " \"" + folder + "\"");
      failures += !c.ok;
      std::printf("%-14s %7lld %10.3f %12.1f %10.1f %14.2f%s\n", road, clips, c.o.seconds, c.o.seconds * 1e6 / clips,
                  c.o.peakMegabytes, (c.o.peakMegabytes - c.o.baseMegabytes) * 1024 / clips, c.ok ? "" : "  FAILED");
      std::fflush(stdout);
    }
    if (keep.empty()) fs::remove_all(folder);
  }

  if (audioBytes > 0) {
    std::printf("\n%-29s %10s %10s %8s %10s %10s %10s %8s %10s\n", "run", "seconds", "copy s", "ratio", "rm s",
                "cpu s", "copy cpu", "ratio", "peak MB");
    for (int bits : {16, 24}) {
      for (int channels : {1, 2}) {
        const std::string folder = (root / ("audio-" + std::to_string(bits) + "-" + std::to_string(channels))).string();
        fs::create_directories(folder);
        for (const char* road : {"audio-prepare", "audio-export", "audio-import"}) {
          Child c = Spawn(argv[0], plugin,
                          std::string(road) + " " + std::to_string(bits) + " \"" + folder + "\" " +
                              std::to_string(audioBytes) + " " + std::to_string(channels));
          failures += !c.ok;
          if (road[6] == 'p') continue;
          std::printf("%-12s %2d-bit %s %6.0f MB %8.3f %10.3f %8.2f %10.3f %10.3f %10.3f %8.2f %10.1f%s\n", road,
                      bits, channels == 1 ? "mono  " : "stereo", c.bytes / 1048576.0, c.o.seconds, c.copySeconds,
                      c.copySeconds > 0 ? c.o.seconds / c.copySeconds : 0.0, c.removalSeconds, c.o.cpuSeconds,
                      c.copyCpuSeconds,
                      c.copyCpuSeconds > 0 ? c.o.cpuSeconds / c.copyCpuSeconds : 0.0, c.o.peakMegabytes,
                      c.ok ? "" : "  FAILED");
          std::fflush(stdout);
        }
        if (keep.empty()) fs::remove_all(folder);
      }
    }
  }
  if (keep.empty()) fs::remove_all(root);
  return failures == 0 ? 0 : 1;
}
