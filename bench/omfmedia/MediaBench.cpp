// Embedding audio in an OMF file and reading it back through the media layer: more than 4 GB
// of it with peak memory reported before and after (it must stay flat: samples move in blocks),
// and 1 GB of 24-bit audio each way beside a plain copy of the same bytes, with the ratios.
// Files go to the temporary folder and are removed afterwards.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "omfi/OMMedia.h"
#include "omfi/OMToolkitWrite.h"

#include "support/BenchSupport.h"

namespace {

// Writes audio into an OMF file through the media layer, reads it back, and reports peak memory or
// the time beside plain stdio. Embed builds a master mob, a file mob and a media stream, then
// repeats one fixed block until the wanted size is reached; ReadBack finds the master mob and
// fetches its track until nothing more comes. Both need a started toolkit session, which the
// benchmarks open around them. PlainWrite and PlainRead move the same amount in the same block
// size. The scratch files are deleted when their Removed objects go out of scope.
struct Removed {
  std::string path;
  ~Removed() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The export's copy block: 10,080 bytes, whole samples at 16 and 24 bits.
constexpr std::size_t kBlock = 10080;

std::vector<std::uint8_t> Block() {
  std::vector<std::uint8_t> b(kBlock);
  // The cast keeps the low 8 bits, so the pattern repeats every 256 bytes: 3, 10, 17 and so on,
  // with 262 at index 37 stored as 6.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

// Embeds `bytes` of audio as one media stream of a new file; false on any failure.
bool Embed(const std::string& path, std::int32_t bits, std::int32_t channels, std::uint64_t bytes) {
  ToolkitFile* file = nullptr;
  ToolkitObject master = nullptr, fileMob = nullptr;
  ToolkitMedia* media = nullptr;
  if (omfsFileCreateRev2(path.c_str(), &file) != 0) return false;
  // The chain stops at the first failure, leaving media null if the stream was not created; the
  // write loop is then skipped.
  bool ok = omfmMasterMobNew(file, "bench", &master) == 0 &&
            omfmFileMobCreate(file, "bench", Rational{48000, 1}, "AIFC", &fileMob) == 0 &&
            omfmAudioMediaCreate(file, master, fileMob, Rational{48000, 1}, bits, channels, &media) == 0;
  const std::vector<std::uint8_t> block = Block();
  // Bits are rounded up to whole bytes: 24-bit stereo gives 31 / 8 * 2 = 6, and 16-bit stereo 23 /
  // 8 * 2 = 4.
  const std::uint64_t frameBytes = static_cast<std::uint64_t>((bits + 7) / 8 * channels);
  // Exact for both formats in use: 10,080 / 6 = 1,680 frames and 10,080 / 4 = 2,520. A remainder
  // would make the loop count bytes that were not written.
  const auto framesPerBlock = static_cast<omfLength_t>(kBlock / frameBytes);
  // Whole blocks are written, so the size is rounded up: 1 GiB takes 106,523 blocks, 10,016 bytes
  // more than asked. Callers therefore test for fewer bytes than wanted, not for an exact match.
  for (std::uint64_t done = 0; ok && done < bytes; done += kBlock) ok = omfmWriteDataSamples(media, framesPerBlock, block.data()) == 0;
  // The close stands before ok in the condition so that it runs after a failed write too, and it
  // comes before the file's own close.
  if (media) ok = omfmMediaHandleClose(media) == 0 && ok;
  return omfsFileCloseAndFree(file) == 0 && ok;
}

// Reads every sample back in blocks; returns the bytes read (0 on failure).
std::uint64_t ReadBack(const std::string& path) {
  ToolkitFile* file = nullptr;
  // Opens under the active session, so the caller must not have stopped it yet.
  if (omfsFileOpenForRead(path.c_str(), omfsActiveSession, &file) != 0) return 0;
  ToolkitIterator* it = nullptr;
  ToolkitSearchCriteria masters{kSearchByMobKind, kMasterMob, ""};
  ToolkitObject master = nullptr;
  ToolkitMedia* media = nullptr;
  std::uint64_t total = 0;
  if (omfiIterCreate(file, &it) == 0 && omfiFileWalkMobs(it, file, &masters, &master) == 0 &&
      omfmMediaOpenForTrack(file, master, 1, &media) == 0) {
    std::vector<std::uint8_t> block(kBlock);
    // Starts at 1 only to enter the loop. It is reset before each fetch, so a call that delivers
    // nothing ends the reading.
    for (std::int64_t got = 1; got > 0;) {
      got = 0;
      if (omfmMediaFetchSamples(media, static_cast<omfLength_t>(kBlock), static_cast<std::int64_t>(kBlock), block.data(),
                                &got) != 0)
        break;
      // If a later fetch fails, the total so far is returned, and the callers see that it falls
      // short.
      total += static_cast<std::uint64_t>(got);
    }
    omfmMediaHandleClose(media);
  }
  omfiIterDestroy(it);
  omfsFileCloseAndFree(file);
  return total;
}

bool PlainWrite(const std::string& path, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::vector<std::uint8_t> block = Block();
  bool ok = true;
  for (std::uint64_t done = 0; ok && done < bytes; done += kBlock) ok = std::fwrite(block.data(), 1, kBlock, f) == kBlock;
  // fclose comes first so that the file is closed even after a failed write; it also reports
  // errors from the last flush.
  return std::fclose(f) == 0 && ok;
}

std::uint64_t PlainRead(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<std::uint8_t> block(kBlock);
  std::uint64_t total = 0;
  // The starting 1 is never added: n is replaced by fread's result before the step adds it, and
  // the final 0 changes nothing.
  for (std::size_t n = 1; n > 0; total += n) n = std::fread(block.data(), 1, kBlock, f);
  std::fclose(f);
  return total;
}

void BM_EmbedAndReadMoreThan4GB(benchmark::State& state) {
  // 4,563,402,752 bytes, past what a 32-bit size or offset can hold.
  const std::uint64_t bytes = (std::uint64_t{4} << 30) + (std::uint64_t{256} << 20);  // 4.25 GB
  Removed omf{TempPath("bench-omfmedia-4gb.omf")};
  for (auto _ : state) {
    omfsSessionStart();
    // A peak does not fall again, so the three readings are taken in order, and a rise between two
    // of them belongs to the stage in between.
    const double before = PeakMegabytes();
    const bool embedded = Embed(omf.path, 16, 2, bytes);
    const double afterEmbed = PeakMegabytes();
    const std::uint64_t read = embedded ? ReadBack(omf.path) : 0;
    const double afterRead = PeakMegabytes();
    omfsSessionStop();
    if (!embedded || read < bytes) state.SkipWithError("embedding or reading back failed");
    state.counters["audio_GB"] = static_cast<double>(bytes) / (1 << 30);
    state.counters["read_GB"] = static_cast<double>(read) / (1 << 30);
    state.counters["file_GB"] = static_cast<double>(std::filesystem::file_size(omf.path)) / (1 << 30);
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after_embed"] = afterEmbed;
    state.counters["peak_MB_after_read"] = afterRead;
  }
}
BENCHMARK(BM_EmbedAndReadMoreThan4GB)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Embed1GB24BitBesidePlainCopy(benchmark::State& state) {
  const std::uint64_t bytes = std::uint64_t{1} << 30;
  Removed omf{TempPath("bench-omfmedia-1gb.omf")}, plain{TempPath("bench-omfmedia-1gb.raw")};
  for (auto _ : state) {
    omfsSessionStart();
    auto t = std::chrono::steady_clock::now();
    const bool embedded = Embed(omf.path, 24, 2, bytes);
    // Covers creating the mobs and closing the file as well as the samples.
    const double embedSeconds = Seconds(t);
    t = std::chrono::steady_clock::now();
    const std::uint64_t read = embedded ? ReadBack(omf.path) : 0;
    const double readSeconds = Seconds(t);
    omfsSessionStop();
    t = std::chrono::steady_clock::now();
    const bool copied = PlainWrite(plain.path, bytes);
    const double copySeconds = Seconds(t);
    t = std::chrono::steady_clock::now();
    const std::uint64_t plainRead = PlainRead(plain.path);
    const double plainReadSeconds = Seconds(t);
    if (!embedded || !copied || read < bytes || plainRead < bytes) state.SkipWithError("a copy failed");
    state.counters["embed_s"] = embedSeconds;
    state.counters["plain_write_s"] = copySeconds;
    // Above 1, the media layer is slower than the plain write.
    state.counters["embed_ratio"] = embedSeconds / copySeconds;
    state.counters["read_s"] = readSeconds;
    state.counters["plain_read_s"] = plainReadSeconds;
    state.counters["read_ratio"] = readSeconds / plainReadSeconds;
  }
}
BENCHMARK(BM_Embed1GB24BitBesidePlainCopy)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
