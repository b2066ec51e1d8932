// Opening a container and reading its table of contents: the largest sample, and a generated
// container of a million values. Peak memory is reported so that it can be seen to follow the
// size of the TOC, not of the media.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bento/Container.h"

#include "support/BenchSupport.h"

namespace {

// A million values over 250,000 objects, each value's bytes 64 KB long but never written (the
// file is sparse), so the media is 64 GB while the TOC is about 24 MB.
struct RemovedAtExit {
  std::string path;
  ~RemovedAtExit() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

const std::string& GeneratedContainer() {
  static const RemovedAtExit file{[] {
    const std::string p = (std::filesystem::temp_directory_path() / "bench-bento-million.omf").string();
    auto c = bento::Container::Create(p, bento::kLabelFlagsLittleEndian, nullptr);
    const bento::PropertyId props[4] = {c->DefineProperty("OMFI:Bench:A"), c->DefineProperty("OMFI:Bench:B"),
                                        c->DefineProperty("OMFI:Bench:C"), c->DefineProperty("OMFI:Bench:D")};
    const bento::TypeId type = c->DefineType("omfi:DataValue");
    for (int i = 0; i < 250000; ++i) {
      const bento::ObjectId o = c->NewObject();
      for (bento::PropertyId p : props) c->ReserveValue(c->SetValue(o, p, type, "", 0, false), 1 << 16);
    }
    c->Close();
    return p;
  }()};
  return file.path;
}

void OpenAndReadToc(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("no file");
    return;
  }
  std::uint64_t values = 0;
  for (auto _ : state) {
    auto c = bento::Container::OpenFile(path, nullptr);
    if (!c) {
      state.SkipWithError("open failed");
      return;
    }
    values = 0;
    for (std::uint32_t oi = 0; oi < c->ObjectCount(); ++oi) values += c->ObjectAt(oi).valueCount;
    benchmark::DoNotOptimize(values);
  }
  state.counters["values"] = static_cast<double>(values);
  state.counters["peak_MB"] = PeakMegabytes();
}

void BM_OpenLargestSample(benchmark::State& state) { OpenAndReadToc(state, LargestSample()); }
void BM_OpenMillionValues(benchmark::State& state) { OpenAndReadToc(state, GeneratedContainer()); }

BENCHMARK(BM_OpenLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMillionValues)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
