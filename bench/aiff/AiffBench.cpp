// Writing and reading 1 GiB of 24-bit stereo samples through CAIFFormat, each measured beside a
// plain copy of the same bytes through the C library; "ratio" is CAIFFormat's time over the plain
// copy's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"

namespace {

// Times CAIFFormat against stdio on scratch files and reports both means and their ratio. Each
// timed function opens its file, moves the samples in blocks and closes it, then returns the
// seconds taken, or -1 if the file could not be opened. Totals takes the two times of an
// iteration, gives the AIFF time to the benchmark and keeps sums for the counters. Scratch setup
// and file removal lie outside the timed spans, which is why the benchmarks are registered with
// manual time.
constexpr std::uint32_t kBytesPerSample = 3;
constexpr std::uint32_t kBlockSamples = 2 * 131072;  // 768 KiB, whole frames
constexpr std::uint64_t kTotalBytes = std::uint64_t{1} << 30;
// Rounded down to an even count so that the last stereo frame is whole: 1,073,741,824 / 3 gives
// 357,913,941, which becomes 357,913,940 samples over both channels.
constexpr std::uint32_t kTotalSamples = static_cast<std::uint32_t>(kTotalBytes / kBytesPerSample / 2 * 2);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process id keeps runs side by side apart. Both benchmarks of one process get the same folder
// name, so one Scratch must be gone before the next is made.
class Scratch {
 public:
  Scratch() {
    m_folder = std::filesystem::temp_directory_path() / ("aiff-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder);
  }
  ~Scratch() {
    // With an error_code, a filesystem error does not throw, which inside a destructor would end
    // the process.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  std::string File(const char* name) const { return (m_folder / name).string(); }

 private:
  std::filesystem::path m_folder;
};

std::vector<char> Block() {
  std::vector<char> block(std::size_t{kBlockSamples} * kBytesPerSample);
  std::uint32_t x = 1;
  for (auto& c : block) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short cycles.
    // The seed is fixed, so each run writes the same bytes, beginning with 60.
    c = static_cast<char>(x >> 24);
  }
  return block;
}

double WritePlain(const std::string& path, const std::vector<char>& block) {
  auto start = Clock::now();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  for (std::uint32_t done = 0; done < kTotalSamples; done += kBlockSamples) {
    // 1,365 full blocks leave a last one of 87,380 samples.
    std::uint32_t n = std::min(kBlockSamples, kTotalSamples - done);
    std::fwrite(block.data(), kBytesPerSample, n, f);
  }
  // Closing belongs to the timing, since stdio may still hold buffered bytes to write.
  std::fclose(f);
  return Seconds(start);
}

double WriteAiff(const std::string& path, const std::vector<char>& block) {
  auto start = Clock::now();
  mediaMetrics m;
  m.nSamples = kTotalSamples;
  m.nSampleRate = 48000;
  m.nBitsPerSample = 24;
  m.nBytesPerSample = 3;
  m.nChannels = 2;
  CAIFFormat* f = CreateAIFFfile(path.c_str(), &m);
  if (!f) return -1;
  for (std::uint32_t done = 0; done < kTotalSamples; done += kBlockSamples) {
    std::uint32_t n = std::min(kBlockSamples, kTotalSamples - done);
    if (AifFailed(f->WriteSamples(n, block.data(), done))) break;
  }
  f->Close();
  delete f;
  return Seconds(start);
}

double ReadPlain(const std::string& path, std::vector<char>& block) {
  auto start = Clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  while (std::fread(block.data(), kBytesPerSample, kBlockSamples, f) == kBlockSamples) {
  }
  std::fclose(f);
  benchmark::DoNotOptimize(block.data());
  return Seconds(start);
}

double ReadAiff(const std::string& path, std::vector<char>& block) {
  auto start = Clock::now();
  CAIFFormat* f = OpenAIFFfile(path.c_str());
  if (!f) return -1;
  for (std::uint32_t index = 0;; index += kBlockSamples) {
    std::uint32_t read = 0;
    // The short last block ends the loop. The index counts samples over both channels, as it does
    // in WriteAiff.
    if (AifFailed(f->ReadSamples(kBlockSamples, block.data(), index, &read)) || read < kBlockSamples) break;
  }
  f->Close();
  delete f;
  benchmark::DoNotOptimize(block.data());
  return Seconds(start);
}

// Sums of both timings over the iterations; the counters show their means and their ratio.
struct Totals {
  double aiff = 0;
  double plain = 0;
  bool failed = false;

  void Add(benchmark::State& state, double aiffSeconds, double plainSeconds) {
    if (aiffSeconds < 0 || plainSeconds < 0) {
      // A negative time means a file that did not open; the flag keeps the error from being
      // reported twice and silences Report.
      if (!failed) state.SkipWithError("could not create or open the scratch files");
      failed = true;
      return;
    }
    state.SetIterationTime(aiffSeconds);
    aiff += aiffSeconds;
    plain += plainSeconds;
  }
  void Report(benchmark::State& state) const {
    if (failed) return;
    state.counters["aiff_s"] = benchmark::Counter(aiff, benchmark::Counter::kAvgIterations);
    state.counters["plain_s"] = benchmark::Counter(plain, benchmark::Counter::kAvgIterations);
    // A ratio of sums, so long iterations weigh more: AIFF times 2 and 4 against plain times 1 and
    // 4 give 6 / 5 = 1.2, not the 1.5 that averaging the two ratios would.
    state.counters["ratio"] = aiff / plain;
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * std::uint64_t{kTotalSamples} * kBytesPerSample));
  }
};

void BM_Write1GiB24Bit(benchmark::State& state) {
  Scratch scratch;
  const std::vector<char> block = Block();
  Totals totals;
  // With four iterations, each order runs twice.
  bool aiffFirst = true;
  for (auto _ : state) {
    // Both start from no file, and take turns at going first: the second writer pays for the
    // first one's write-back.
    std::filesystem::remove(scratch.File("plain.raw"));
    std::filesystem::remove(scratch.File("samples.aif"));
    double aiff = 0, plain = 0;
    if (aiffFirst) {
      aiff = WriteAiff(scratch.File("samples.aif"), block);
      plain = WritePlain(scratch.File("plain.raw"), block);
    } else {
      plain = WritePlain(scratch.File("plain.raw"), block);
      aiff = WriteAiff(scratch.File("samples.aif"), block);
    }
    aiffFirst = !aiffFirst;
    totals.Add(state, aiff, plain);
  }
  totals.Report(state);
}

void BM_Read1GiB24Bit(benchmark::State& state) {
  Scratch scratch;
  std::vector<char> block = Block();
  WritePlain(scratch.File("plain.raw"), block);
  WriteAiff(scratch.File("samples.aif"), block);
  Totals totals;
  for (auto _ : state) {
    double plain = ReadPlain(scratch.File("plain.raw"), block);
    double aiff = ReadAiff(scratch.File("samples.aif"), block);
    totals.Add(state, aiff, plain);
  }
  totals.Report(state);
}

BENCHMARK(BM_Write1GiB24Bit)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read1GiB24Bit)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
