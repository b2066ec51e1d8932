// The OS layer's block primitives against a plain memory copy of the same bytes: swapping and
// copy-swapping a block of samples, picking one channel of a stereo block (bytes out), and
// reading a file in format-sized pieces through a block reader against one positioned read per
// piece.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_block_io.h"
#include "os/os_sample_shuffle.h"
#include "os/os_sample_swap.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

void MemoryCopy(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBlock, 1), to(kBlock);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBlock);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

template <int Width>
void CopySwapped(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBlock, 1), to(kBlock);
  const std::size_t count = kBlock / Width;
  for (auto _ : state) {
    if (Width == 2) os::CopySwappedSamples16(to.data(), from.data(), count);
    else os::CopySwappedSamples24(to.data(), from.data(), count);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * Width));
}

// One channel of a block of stereo samples, turned: the groups the processor's shuffles take.
template <int Width>
void PickStereoTurned(benchmark::State& state) {
  std::vector<std::uint8_t> from(kBlock, 1), to(kBlock / 2);
  const std::size_t groups = kBlock / (Width == 2 ? 32 : 96);
  for (auto _ : state) {
    if (Width == 2) os::PickStereo16Groups(to.data(), from.data(), groups, 1, true);
    else os::PickStereo24Groups(to.data(), from.data(), groups, 1, true);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock / 2));
}

// 10,080-byte pieces of a 64 MiB file.
void ReadPieces(benchmark::State& state) {
  const bool blocked = state.range(0) != 0;
  const std::string path = os::TemporarySibling("bench-os-read.bin");
  const std::uint64_t size = 64u << 20;
  {
    os::FileHandle h = os::CreateReplace(path);
    std::vector<std::uint8_t> block(kBlock, 7);
    for (std::uint64_t at = 0; at < size; at += kBlock) os::WriteAt(h, at, block.data(), kBlock);
    os::Close(h);
  }
  std::vector<std::uint8_t> piece(10080);
  os::FileHandle h = os::OpenExistingForRead(path);
  for (auto _ : state) {
    if (blocked) {
      os::BlockReader reader(h, 0, size);
      std::size_t got = 0;
      while (reader.Read(piece.data(), piece.size(), &got) && got > 0) benchmark::DoNotOptimize(piece.data());
    } else {
      std::uint32_t got = 0;
      for (std::uint64_t at = 0; os::ReadAt(h, at, piece.data(), 10080, &got) && got > 0; at += got)
        benchmark::DoNotOptimize(piece.data());
    }
  }
  os::Close(h);
  os::DeleteByName(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(MemoryCopy);
BENCHMARK(CopySwapped<2>)->Name("CopySwapped16");
BENCHMARK(CopySwapped<3>)->Name("CopySwapped24");
BENCHMARK(PickStereoTurned<2>)->Name("PickStereo16Turned");
BENCHMARK(PickStereoTurned<3>)->Name("PickStereo24Turned");
BENCHMARK(ReadPieces)->Arg(0)->Arg(1)->ArgName("blocked");
BENCHMARK_MAIN();
