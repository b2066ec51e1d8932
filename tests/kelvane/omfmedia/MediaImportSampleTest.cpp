// The sample files imported through the plug-in's entry point with the reference host: embedded
// audio lands in the asset folder as AIFC files whose samples are the ones the listings describe,
// and the clips play them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "SampleMediaReader.h"
#include "refhost/Runner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

extern "C" int SessionInterface(std::uint32_t selector, vesp::Object* hostObject);

namespace {

namespace fs = std::filesystem;

std::string Sample(const std::string& name) { return std::string(OMF_SAMPLES_DIR) + "/" + name; }
// One file stands for the whole sample set: without it the tests are skipped, not failed.
bool SamplesPresent() { return fs::exists(Sample("Complx2x.omf")); }

// Takes the running hash as `h`, so hashing a channel sample by sample gives the same result as
// one pass over its bytes.
std::uint32_t Fnv1a(const std::uint8_t* p, std::size_t n, std::uint32_t h = 2166136261u) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

std::uint32_t Be(const std::uint8_t* p, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

struct AiffFacts {
  std::uint32_t channels = 0, frames = 0, bits = 0, dataBytes = 0;
  std::vector<std::uint32_t> checksums;  // per channel, over little-endian samples
};

// The converted file's header and the checksum of each channel's samples.
AiffFacts ReadConverted(const fs::path& path) {
  const std::string bytes = ReadWholeFile(path.string());
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  AiffFacts f;
  // A short or foreign file gives zeros and no checksums, so callers have to check the frame count
  // or the checksums as well.
  if (bytes.size() < 86 || bytes.compare(0, 4, "FORM") != 0) return f;
  EXPECT_EQ(Be(b + 4, 4), bytes.size() - 8) << path << ": FORM size";
  // Fields are read at fixed places, not by looking for chunks, so this fits files whose COMM
  // fields start at 32 and whose samples start at 86. A change to the chunks the converter writes
  // would move them.
  f.channels = Be(b + 32, 2);
  f.frames = Be(b + 34, 4);
  f.bits = Be(b + 38, 2);
  // The chunk size at 74 includes the 8 bytes of offset and block size that precede the samples.
  f.dataBytes = Be(b + 74, 4) - 8;
  const std::uint32_t width = (f.bits + 7) / 8;
  EXPECT_EQ(f.dataBytes, std::uint64_t{f.frames} * f.channels * width) << path << ": SSND size";
  for (std::uint32_t c = 0; c < f.channels; ++c) {
    std::uint32_t h = 2166136261u;
    // One channel's samples lie a whole frame apart: in 16-bit stereo the second channel starts at
    // 88 and steps by 4.
    for (std::size_t i = 86 + c * width; i + width <= 86 + std::size_t{f.dataBytes}; i += width * f.channels) {
      std::uint8_t le[4];
      // The file stores the high byte first while the listing's checksums run over little-endian
      // samples, so the bytes are turned round before hashing.
      for (std::uint32_t k = 0; k < width; ++k) le[k] = b[i + width - 1 - k];
      h = Fnv1a(le, width, h);
    }
    f.checksums.push_back(h);
  }
  return f;
}

// The checksums that the listing gives for the sound tracks of embedded media.
std::set<std::uint32_t> ListedChecksums(const std::string& name) {
  // A listing that cannot be opened gives an empty set, so lookups in it fail instead of passing
  // unseen.
  std::ifstream in(Sample("listings/" + name + ".txt"));
  std::set<std::uint32_t> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("media track=") == std::string::npos || line.find("present=1") == std::string::npos) continue;
    const auto at = line.find("pcm_fnv1a=");
    // Skips the 10 characters of the key and reads 8 hex digits. The set drops doubles, so two
    // tracks with the same sound count once.
    if (at != std::string::npos) out.insert(static_cast<std::uint32_t>(std::stoul(line.substr(at + 10, 8), nullptr, 16)));
  }
  return out;
}

// The import runs inside the constructor. Members are set up before the constructor's body, so
// `log` is already there when the run starts.
struct PluginImport {
  explicit PluginImport(const std::string& omf, std::optional<std::string> assets) {
    refhost::ImportDocument doc;
    doc.path = omf;
    doc.session.assetFolder = std::move(assets);
    outcome = refhost::RunImportDocument(doc, SessionInterface);
  }
  const refhost::ImportSessionObject& session() const { return *outcome.host->importSession(); }
  const std::vector<refhost::MessageRecord>& messages() const { return outcome.host->context().messages(); }
  bool HasWarning(std::int32_t number) const {
    for (const auto& m : messages())
      if (m.number == number) return true;
    return false;
  }
  LogCapture log;
  refhost::RunOutcome outcome;
};

// Returns the folder's entries whatever their extension, so a leftover temporary file shows in the
// tests. Their order is up to the file system.
std::vector<fs::path> AiffFiles(const std::string& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
  return out;
}

class EmbeddedSample : public ::testing::TestWithParam<const char*> {};

// Through the toolkit's own media layer.
TEST_P(EmbeddedSample, ConvertsEveryEmbeddedTrackIntoTheAssetFolderAndTheClipsPlayIt) {
  if (!SamplesPresent()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent";
  TempDir assets;
  PluginImport run(Sample(std::string(GetParam()) + ".omf"), assets.path());
  EXPECT_EQ(run.outcome.conversionResult, 0);
  EXPECT_TRUE(run.outcome.host->AllAuditsClean());
  EXPECT_TRUE(run.outcome.hostChecks.empty());
  EXPECT_FALSE(run.HasWarning(3502));
  EXPECT_FALSE(run.HasWarning(3503));

  const std::set<std::uint32_t> listed = ListedChecksums(GetParam());
  std::set<std::uint32_t> converted;
  const std::vector<fs::path> files = AiffFiles(assets.path());
  // Without a file the loop below would check nothing and pass.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(file.extension(), ".aif");  // no temporary file is left behind
    const AiffFacts facts = ReadConverted(file);
    EXPECT_GT(facts.frames, 0u);
    for (std::uint32_t sum : facts.checksums) {
      EXPECT_TRUE(listed.count(sum)) << std::hex << sum;
      converted.insert(sum);
    }
  }
  // Stereo file mobs give one file per mob ID.
  EXPECT_GE(converted.size() * 2, listed.size());

  // Every asset the clips use is one of the converted files.
  for (const refhost::MediaAssetObject* asset : run.session().mediaAssets) {
    ASSERT_TRUE(asset->filePath);
    EXPECT_TRUE(fs::exists(*asset->filePath)) << *asset->filePath;
    EXPECT_EQ(fs::path(*asset->filePath).parent_path(), fs::path(assets.path()));
  }
}

// Each name needs both an .omf file and a text listing in the sample folder.
INSTANTIATE_TEST_SUITE_P(Samples, EmbeddedSample, ::testing::Values("Complx1x", "Complx2x", "Media2x", "M2xF1x"));

TEST(EmbeddedMedia, ComplexCompositionClipsPointAtTheirConvertedFiles) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  TempDir assets;
  PluginImport run(Sample("Complx2x.omf"), assets.path());
  ASSERT_EQ(run.outcome.conversionResult, 0);
  std::size_t clips = 0;
  for (const refhost::ImportTrackObject* track : run.session().tracks) clips += track->clips.size();
  EXPECT_EQ(clips, 2u);
  ASSERT_EQ(run.session().mediaAssets.size(), 2u);
  for (const refhost::MediaAssetObject* asset : run.session().mediaAssets) {
    const AiffFacts facts = ReadConverted(*asset->filePath);
    EXPECT_EQ(facts.frames, 29429u);
    EXPECT_EQ(facts.channels, 1u);
    EXPECT_EQ(facts.bits, 16u);
    ASSERT_EQ(facts.checksums.size(), 1u);
    // Both assets carry the same sound, hence one expected checksum for the two files.
    EXPECT_EQ(facts.checksums[0], 0xe69a1a12u);
  }
  EXPECT_EQ(run.session().sampleRate, 44100);
}

TEST(ExternalMedia, RawReferencesAreDescribedFromTheirLocatorsAndNothingIsConverted) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  TempDir assets;
  PluginImport run(Sample("rawRef.omf"), assets.path());
  EXPECT_EQ(run.outcome.conversionResult, 0);
  EXPECT_TRUE(run.outcome.host->AllAuditsClean());
  EXPECT_TRUE(AiffFiles(assets.path()).empty());
  const std::string log = run.log.LogText();
  EXPECT_NE(log.find("Importing External Media Track 1 testMaster"), std::string::npos);
  // Without media data in the file the media folder is the OMF file's own.
  EXPECT_NE(log.find(Sample("aifc.raw")), std::string::npos);
  EXPECT_NE(log.find(Sample("wave.raw")), std::string::npos);
  EXPECT_EQ(reader.opens, 0u);
}

// The messages name the asset folder and what is wrong with it, never the OMF file; nothing that
// stood there before is touched.
TEST(EmbeddedMedia, AnAssetFolderThatIsMissingOrReadOnlyEndsTheImportNamingIt) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  TempDir dir;
  const std::string blocked = dir.path() + "/blocked";  // a file where the folder should be
  WriteWholeFile(blocked, "x");
  struct Case {
    std::string folder, says;
  };
#ifdef _WIN32
  const std::string kSeparator = "\\";
#else
  const std::string kSeparator = "/";
#endif
  // The second path lies below a plain file, so it cannot exist as a folder either.
  std::vector<Case> cases = {{blocked, "The asset folder does not exist: "},
                             {blocked + "/under", "The asset folder does not exist: "}};
#ifndef _WIN32
  // Read-only for everyone: refused also when the user running the import could still write.
  const std::string readOnly = dir.path() + "/read-only";
  fs::create_directories(readOnly);
  WriteWholeFile(readOnly + "/earlier.aif", "earlier");
  // Read and search rights stay, so the checks below can still list the folder and read its file.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  cases.push_back({readOnly, "The asset folder cannot be written: "});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    refhost::ImportDocument doc;
    doc.path = Sample("Complx2x.omf");
    doc.session.assetFolder = c.folder;
    LogCapture log;
    refhost::RunOutcome outcome = refhost::RunImportDocument(doc, SessionInterface);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_TRUE(outcome.host->AllAuditsClean());
    std::vector<std::string> seen;
    for (const auto& m : outcome.host->context().messages())
      seen.push_back(m.op + " " + std::to_string(m.number) + (m.text ? " " + *m.text : ""));
    // The whole list is compared, so an extra message, such as one naming the OMF file, would fail
    // the test. The folder is expected with a separator at its end though the host gave it without
    // one.
    EXPECT_EQ(seen, (std::vector<std::string>{"AddWarning 3503", "AddWarningText 0 " + c.says + c.folder + kSeparator}));
    EXPECT_TRUE(outcome.host->importSession()->tracks.empty());
    EXPECT_EQ(reader.opens, 0u);
  }
  EXPECT_EQ(ReadWholeFile(blocked), "x");
#ifndef _WIN32
  EXPECT_EQ(ReadWholeFile(readOnly + "/earlier.aif"), "earlier");
  // One entry means that the import left no trial or temporary file beside the earlier one.
  EXPECT_EQ(std::distance(fs::directory_iterator(readOnly), fs::directory_iterator()), 1);
  // Gives write access back, since without it the file in this folder could not be deleted with
  // the temporary directory.
  fs::permissions(readOnly, fs::perms::owner_all);
#endif
}

TEST(EmbeddedMedia, ACutStreamEndsTheFileWhereItsSamplesEndAndTheHeaderSaysSo) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  // 10001 samples of 16 bits are 20002 bytes; the uncut sound has 29429 samples.
  reader.cutAfterBytes = 10001 * 2;
  TempDir assets;
  PluginImport run(Sample("Complx2x.omf"), assets.path());
  EXPECT_EQ(run.outcome.conversionResult, 0);
  const std::vector<fs::path> files = AiffFiles(assets.path());
  ASSERT_EQ(files.size(), 2u);
  for (const fs::path& file : files) {
    const AiffFacts facts = ReadConverted(file);  // the size fields are checked against the file
    EXPECT_EQ(facts.frames, 10001u);
  }
  EXPECT_NE(run.log.LogText().find("Source media shorter than described: 10001 of 11001 samples"), std::string::npos);
}

TEST(EmbeddedMedia, AReimportReplacesTheConvertedFilesWhole) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  TempDir assets;
  { PluginImport first(Sample("Complx2x.omf"), assets.path()); }
  std::vector<fs::path> files = AiffFiles(assets.path());
  ASSERT_EQ(files.size(), 2u);
  // The path from the first run is read again after the later ones, so the converted file must
  // keep its name as well as its bytes.
  const std::string before = ReadWholeFile(files[0].string());
  { PluginImport again(Sample("Complx2x.omf"), assets.path()); }
  EXPECT_EQ(AiffFiles(assets.path()).size(), 2u);
  EXPECT_EQ(ReadWholeFile(files[0].string()), before);
  // A conversion that fails leaves the earlier file as it was.
  reader.describedBits = 0;
  { PluginImport failing(Sample("Complx2x.omf"), assets.path()); }
  EXPECT_EQ(AiffFiles(assets.path()).size(), 2u);
  EXPECT_EQ(ReadWholeFile(files[0].string()), before);
}

}  // namespace

namespace {

TEST(EmbeddedMedia, StereoStreamsWarnOnceAndAreStillConverted) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  reader.interleaved = true;
  TempDir assets;
  PluginImport run(Sample("Media2x.omf"), assets.path());
  EXPECT_EQ(run.outcome.conversionResult, 0);
  int stereoWarnings = 0;
  // The comparison adds 1 for each message with this number, so a warning repeated per stream
  // would show as more than 1.
  for (const auto& m : run.messages()) stereoWarnings += m.number == 3504;
  EXPECT_EQ(stereoWarnings, 1);
  const std::set<std::uint32_t> listed = ListedChecksums("Media2x");
  int stereoFiles = 0;
  for (const fs::path& file : AiffFiles(assets.path())) {
    const AiffFacts facts = ReadConverted(file);
    // Files that are not stereo are left out; the count after the loop makes sure that a stereo
    // one was seen.
    if (facts.channels != 2) continue;
    ++stereoFiles;
    EXPECT_EQ(facts.frames, 25000u);
    for (std::uint32_t sum : facts.checksums) EXPECT_TRUE(listed.count(sum)) << file << std::hex << sum;
  }
  EXPECT_GT(stereoFiles, 0);
  EXPECT_EQ(reader.opens, reader.closes);
  // The two tracks of one master mob report the same name: the second registers with a counter.
  const std::string log = run.log.LogText();
  EXPECT_NE(log.find("WAVEStereo audio Media (pre-interleaved)_1 "), std::string::npos);
}

TEST(EmbeddedMedia, ACancelDuringTheConversionDiscardsTheMediaAndWarns) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  TempDir assets;
  refhost::ImportDocument doc;
  doc.path = Sample("Media2x.omf");
  doc.session.assetFolder = assets.path();
  // The stop has to fall after a first file is complete and before the conversion ends, as the
  // checks below expect both an abort and a kept file. A change in how often progress is reported
  // can move it out of that span.
  doc.session.progress.stopFromCall = 40;
  LogCapture log;
  refhost::RunOutcome outcome = refhost::RunImportDocument(doc, SessionInterface);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  bool warned = false;
  for (const auto& m : outcome.host->context().messages()) warned = warned || m.number == 3502;
  EXPECT_TRUE(warned);
  // Holds after an abort too: a stream being read when the import stops must still be closed.
  EXPECT_EQ(reader.opens, reader.closes);
  EXPECT_NE(log.LogText().find("ImportMedia: no media found or aborted"), std::string::npos);
  // The master mobs converted before the cancel keep their files.
  EXPECT_FALSE(AiffFiles(assets.path()).empty());
  // Only whole files: nothing half-written is left under a temporary name.
  for (const fs::path& file : AiffFiles(assets.path())) {
    EXPECT_EQ(file.extension(), ".aif");
    // Called for the size checks inside it; the returned facts are not needed.
    ReadConverted(file);
  }
}

TEST(EmbeddedMedia, AStreamOfZeroBitSamplesConvertsNothingAndWarnsWithThePath) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  SampleMediaReader reader;
  reader.describedBits = 0;
  TempDir assets;
  PluginImport run(Sample("Complx2x.omf"), assets.path());
  // The import still succeeds with nothing converted, unlike on a full disk, where the writing
  // itself fails.
  EXPECT_EQ(run.outcome.conversionResult, 0);
  EXPECT_TRUE(AiffFiles(assets.path()).empty());
  EXPECT_TRUE(run.HasWarning(3503));
  bool pathWarned = false;
  for (const auto& m : run.messages()) pathWarned = pathWarned || (m.text && m.text->find(assets.path()) != std::string::npos);
  EXPECT_TRUE(pathWarned);
  EXPECT_NE(run.log.LogText().find("cannot be converted"), std::string::npos);
  EXPECT_EQ(reader.opens, reader.closes);
}

}  // namespace

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

namespace {

// Files of this process may not grow past a limit while the import runs: the writes of the
// converted samples fail as on a full disk.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so other files written during this object's life are
  // bound by it too.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // By default this signal ends the process; when it is ignored, a write past the limit returns
    // an error that the import can report.
    m_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft one
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler: the other way round, a write between the two could
    // still raise the signal with the earlier handling in force.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    signal(SIGXFSZ, m_handler);
  }

 private:
  rlimit m_saved{};
  void (*m_handler)(int) = nullptr;
};

// A disk that takes no converted file: every file is warned about with its path, and the import
// fails naming the folder.
TEST(EmbeddedMedia, AFullDiskEndsTheImportNamingTheAssetFolderAndLeavesNoFile) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  TempDir assets;
  LogCapture log;
  refhost::ImportDocument doc;
  doc.path = Sample("Complx2x.omf");
  doc.session.assetFolder = assets.path();
  // Declared outside the inner block so that the checks run with the limit already lifted.
  refhost::RunOutcome outcome;
  {
    // Complx2x converts to files of 29429 16-bit frames, 58858 bytes of samples, so a limit of
    // 30000 stops each of them about halfway.
    FileSizeLimit limit(30000);
    outcome = refhost::RunImportDocument(doc, SessionInterface);
  }
  std::set<std::int32_t> numbers;
  bool named = false;
  for (const auto& m : outcome.host->context().messages()) {
    numbers.insert(m.number);
    named = named || (m.text && *m.text == "No converted audio could be written into the asset folder " + assets.path() + "/");
  }
  EXPECT_TRUE(numbers.count(3503));
  EXPECT_TRUE(numbers.count(3502));
  EXPECT_FALSE(numbers.count(3000));
  EXPECT_TRUE(named);
  EXPECT_NE(log.LogText().find("WriteSamples failed"), std::string::npos);
  EXPECT_FALSE(outcome.Succeeded());
  // Up to 30000 bytes of a file can be on disk when its writing fails, so an empty folder shows
  // that the partial files were removed.
  EXPECT_TRUE(AiffFiles(assets.path()).empty());
  EXPECT_TRUE(outcome.host->AllAuditsClean());
}

}  // namespace
#endif
