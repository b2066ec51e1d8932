// An import through the built OMF.vesp of 1,000 clips over 8 embedded media: each media must be
// converted once, however many clips play it. Its time is shown beside a plain copy of the OMF
// file, with the count of conversions the log records. Files go to the temporary folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "MediaFixture.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"

namespace {

namespace fs = std::filesystem;

// Writes an OMF fixture, imports it once through the loaded plug-in and then copies the same file
// for comparison. The fixture is written within a toolkit session that is closed before the
// plug-in is loaded. After the import, the clips are counted in the host's session, the converted
// files in the asset folder and the conversions in the plug-in's log. All of these lie under one
// work folder, cleared at the start and removed at the end.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Searching on from at + 1 also finds overlapping matches: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void BM_Import1000ClipsOver8Media(benchmark::State& state) {
  const fs::path work = fs::temp_directory_path() / "bench-omfimport";
  std::error_code ec;
  fs::remove_all(work, ec);
  // The log is looked for below this folder after the import. Clearing the work folder first keeps
  // an earlier run's log out of the count.
  fs::create_directories(work / "appdata");
#ifndef _WIN32
  ::setenv("XDG_DATA_HOME", (work / "appdata").string().c_str(), 1);
#endif
  const std::string omf = (work / "clips.omf").string();
  std::vector<FixtureMedia> media;
  for (std::uint32_t i = 0; i < 8; ++i) {
    FixtureMedia m;
    m.name = "media " + std::to_string(i + 1);
    m.bits = 24;
    m.frames = 480000;  // 10 seconds at 48 kHz
    m.seed = i + 1;
    media.push_back(m);
  }
  FixtureOptions options;
  // 125 for each of the 8 media makes the 1,000 clips that the loop checks for.
  options.clipsPerTrack = 125;
  options.mastersPerMedia = 125;  // one master mob per clip name, as exports make them
  omfsSessionStart();
  const omfErr_t written = WriteMediaFixture(omf, media, options);
  omfsSessionStop();
  refhost::PluginLibrary library;
  if (written != OM_ERR_NONE || !library.Open(OMF_PLUGIN_PATH)) {
    state.SkipWithError("fixture or plug-in missing");
    return;
  }
  for (auto _ : state) {
    const fs::path assets = work / "assets";
    // Left-over files would be counted among this import's .aif files.
    fs::remove_all(assets, ec);
    refhost::ImportDocument doc;
    doc.path = omf;
    doc.session.assetFolder = assets.string();
    auto t = std::chrono::steady_clock::now();
    refhost::RunOutcome outcome = refhost::RunImportDocument(doc, library.Entry());
    const double importSeconds = Seconds(t);
    t = std::chrono::steady_clock::now();
    fs::copy_file(omf, work / "copy.omf", fs::copy_options::overwrite_existing, ec);
    const double copySeconds = Seconds(t);
    std::size_t clips = 0;
    for (const auto* track : outcome.host->importSession()->tracks) clips += track->clips.size();
    std::size_t files = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : fs::directory_iterator(assets, ec)) files += e.path().extension() == ".aif";
    std::ifstream log(work / "appdata" / "Ostrand" / "Soundloom" / "7.0" / "logs" / "OMF_Log.txt");
    std::stringstream text;
    text << log.rdbuf();
    // A wrong clip count fails the run even if the import itself reports success.
    if (!outcome.Succeeded() || clips != 1000) state.SkipWithError("the import failed");
    state.counters["clips"] = static_cast<double>(clips);
    // Counts the phrase over the whole log; one conversion per media gives 8.
    state.counters["media_converted"] = static_cast<double>(CountOf(text.str(), "The source media is"));
    state.counters["aif_files"] = static_cast<double>(files);
    state.counters["import_s"] = importSeconds;
    state.counters["plain_copy_s"] = copySeconds;
    state.counters["import_ratio"] = importSeconds / copySeconds;
  }
  fs::remove_all(work, ec);
}
BENCHMARK(BM_Import1000ClipsOver8Media)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
