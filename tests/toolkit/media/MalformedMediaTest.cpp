/*
 * Feeds damaged or contradictory audio to the media reader and checks which error, or how many
 * bytes, come back. Aifc and Wave build small raw files from a shape whose fields can be made to
 * disagree; the first test places them where rawRef.omf looks for its media. The second test edits
 * properties while copying Complx2x.omf, so there the damage sits in embedded data and in the
 * descriptor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "BentoTestSupport.h"
#include "MediaTestSupport.h"
#include "support/TempDir.h"

namespace {

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on.
#define REQUIRE_SAMPLES()                                                              \
  if (SampleOmfFiles().empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent"

// Appends the value with its most significant byte first, as AIFC stores numbers: 22 becomes 00 00
// 00 16.
void Be32(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}
void Be16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}
// Appends the value with its least significant byte first, as WAVE stores numbers: 200 becomes C8
// 00 00 00.
void Le32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
void Le16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v);
  s += static_cast<char>(v >> 8);
}

// The defaults agree with each other: 100 frames of one 16-bit channel are 200 bytes. Nothing
// recomputes one field from another, so a case that changes a single field gets a header that
// contradicts its data.
struct AifcShape {
  std::uint32_t channels = 1, frames = 100, bits = 16, sampleBytes = 200;
  const char* compression = "NONE";
  std::uint32_t junkChunkSize = 0;  // a chunk of this size before COMM when not 0
  std::size_t cutTo = 0;            // file cut to this many bytes when not 0
  bool saturated = false;           // frames and SSND size as a writer of more than 4 GB leaves them
};

// Without a junk chunk the samples start at byte 58: 12 for the form header, 8 + 22 for COMM, 8
// for the SSND chunk header and 8 for the two words after it. The cutTo values in the tests count
// from the start of this layout.
std::string Aifc(const AifcShape& a) {
  std::string s = "FORM";
  Be32(s, 0);
  s += "AIFC";
  // Only the chunk header is written, with no body behind it, so COMM follows at once whatever
  // size is claimed.
  if (a.junkChunkSize) {
    s += "JUNK";
    Be32(s, a.junkChunkSize);
  }
  s += "COMM";
  // 22 = 2 for channels + 4 for frames + 2 for bits + 10 for the rate + 4 for the compression
  // type, so the compression text must stay four characters long.
  Be32(s, 22);
  Be16(s, a.channels);
  Be32(s, a.saturated ? 0xFFFFFFFFu : a.frames);
  Be16(s, a.bits);
  // The explicit length keeps the zero bytes, which would otherwise end the literal early.
  s += std::string("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
  s += a.compression;
  s += "SSND";
  // The chunk size also covers the two 32-bit words before the samples, hence the 8.
  Be32(s, a.saturated ? 0xFFFFFFFFu : 8 + a.sampleBytes);
  Be32(s, 0);
  Be32(s, 0);
  s += std::string(a.sampleBytes, '\x11');
  if (a.cutTo) s.resize(a.cutTo);
  return s;
}

// The size written in the data chunk (declared) and the bytes that really follow it (present) are
// separate, so either can be wrong by itself.
struct WaveShape {
  std::uint32_t tag = 1, channels = 1, bits = 16, declared = 200, present = 200;
  std::size_t cutTo = 0;
};

// Samples start at byte 44: 12 for the RIFF header, 8 + 16 for fmt and 8 for the data chunk
// header. A cut to 30 therefore ends inside the fmt body.
std::string Wave(const WaveShape& w) {
  std::string s = "RIFF";
  Le32(s, 0);
  s += "WAVEfmt ";
  Le32(s, 16);
  Le16(s, w.tag);
  Le16(s, w.channels);
  Le32(s, 44100);
  Le32(s, 88200);
  // Bytes per frame, with bits rounded up to whole bytes: one 16-bit channel gives 1 * (23 / 8) =
  // 2.
  Le16(s, w.channels * ((w.bits + 7) / 8));
  Le16(s, w.bits);
  s += "data";
  Le32(s, w.declared);
  s += std::string(w.present, '\x22');
  if (w.cutTo) s.resize(w.cutTo);
  return s;
}

// rawRef's two file mobs name aifc.raw and wave.raw beside the file: each case puts its own
// bytes there and opens the media through the master mob.
TEST(MalformedMedia, RawHeadersGiveErrorCodes) {
  REQUIRE_SAMPLES();
  struct Case {
    const char* what;
    bool wave;
    std::string bytes;
    omfErr_t expected;
    std::size_t fetched = 200;  // bytes of samples read: a stream cut short ends where its data ends
  };
  auto aifc = [](auto edit) {
    AifcShape a;
    edit(a);
    return Aifc(a);
  };
  auto wave = [](auto edit) {
    WaveShape w;
    edit(w);
    return Wave(w);
  };
  // Some expected values follow from the layouts. AIFC cut to 80 keeps 80 - 58 = 22 sample bytes.
  // With 101 frames the header promises 202 bytes, but 200 are there and 200 are read. A junk size
  // of 0xFFFFFFF8 plus its 8-byte chunk header is exactly 2^32, which is 0 in 32 bits.
  const Case cases[] = {
      {"sound AIFC", false, aifc([](AifcShape&) {}), 0},
      {"COMM cut", false, aifc([](AifcShape& a) { a.cutTo = 30; }), OM_ERR_AIFC_DATA},
      {"no COMM", false, std::string("FORM\0\0\0\0AIFCSSND\0\0\0\x08\0\0\0\0\0\0\0\0", 28), OM_ERR_AIFC_DATA},
      {"samples shorter than COMM", false, aifc([](AifcShape& a) { a.frames = 101; }), 0},
      {"SSND cut", false, aifc([](AifcShape& a) { a.cutTo = 80; }), 0, 22},
      {"0-bit samples", false, aifc([](AifcShape& a) { a.bits = 0; }), OM_ERR_BADSAMPLESIZE},
      {"64-bit samples", false, aifc([](AifcShape& a) { a.bits = 64; }), OM_ERR_BADSAMPLESIZE},
      {"0 channels", false, aifc([](AifcShape& a) { a.channels = 0; }), OM_ERR_BADCHANNELS},
      {"chunk size that wraps", false, aifc([](AifcShape& a) { a.junkChunkSize = 0xFFFFFFF8u; }), OM_ERR_AIFC_DATA},
      {"compressed", false, aifc([](AifcShape& a) { a.compression = "ACE2"; }), OM_ERR_CODEC_INVALID},
      {"not audio", false, std::string(64, 'x'), OM_ERR_CODEC_INVALID},
      {"empty", false, std::string(), OM_ERR_CODEC_INVALID},
      {"sizes saturated past 4 GB", false, aifc([](AifcShape& a) { a.saturated = true; }), 0},
      {"sound WAVE", true, wave([](WaveShape&) {}), 0},
      {"WAVE data size saturated", true, wave([](WaveShape& w) { w.declared = 0xFFFFFFFFu; }), 0},
      {"fmt cut", true, wave([](WaveShape& w) { w.cutTo = 30; }), OM_ERR_WAVE_DATA},
      {"float WAVE", true, wave([](WaveShape& w) { w.tag = 3; }), OM_ERR_CODEC_INVALID},
      {"data shorter than declared", true, wave([](WaveShape& w) { w.present = 150; }), 0, 150},
      {"0 channels WAVE", true, wave([](WaveShape& w) { w.channels = 0; }), OM_ERR_BADCHANNELS},
      {"64-bit WAVE", true, wave([](WaveShape& w) { w.bits = 64; }), OM_ERR_BADSAMPLESIZE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Each case gets its own folder with just one of the two raw files, so the master mob chosen
    // below has to be the one that leads to that file.
    ASSERT_TRUE(WriteWholeFile(dir.File("rawRef.omf"), ReadWholeFile(SamplePath("rawRef.omf"))));
    ASSERT_TRUE(WriteWholeFile(dir.File(c.wave ? "wave.raw" : "aifc.raw"), c.bytes));
    OpenedFile f(dir.File("rawRef.omf"));
    ASSERT_EQ(f.openResult(), 0);
    // The master mob whose file mob names this raw file.
    ToolkitObject chosen = nullptr;
    ToolkitIterator* it = nullptr;
    ASSERT_EQ(omfiIterCreate(f.file(), &it), 0);
    ToolkitSearchCriteria masters{kSearchByMobKind, kMasterMob, ""};
    ToolkitObject master = nullptr;
    // Stops at the first match, because chosen is tested before the walk moves on. The class of
    // the file mob's descriptor tells the WAVE mob from the AIFC one; a mob whose chain or
    // descriptor can't be read is passed over.
    while (!chosen && omfiFileWalkMobs(it, f.file(), &masters, &master) == 0) {
      ToolkitObject fileMob = nullptr, desc = nullptr;
      std::uint32_t track = 0;
      if (omfmMobFollowChain(f.file(), master, 1, kSearchByMobKind, nullptr, &fileMob, &track) == 0 &&
          omfmMobReadDescriptor(f.file(), fileMob, &desc) == 0 &&
          omfsObjectIsOfClass(f.file(), desc, c.wave ? "WAVD" : "AIFD", nullptr))
        chosen = master;
    }
    // Destroyed before the assertion, which would return from the test at once if no mob was
    // found.
    omfiIterDestroy(it);
    ASSERT_NE(chosen, nullptr);
    ToolkitMedia* media = nullptr;
    EXPECT_EQ(omfmMediaOpenForTrack(f.file(), chosen, 1, &media), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(FetchAll(media, 7).size(), c.fetched);
    } else {
      EXPECT_EQ(media, nullptr);
    }
  }
}

// Embedded media whose descriptor promises more than the data holds, or whose data is cut,
// opens and counts what is described, and its reads end where the data ends; a cut header is
// refused, and the descriptor's summary, when it is all there is, must be whole.
TEST(MalformedMedia, EmbeddedDataAndSummariesAreChecked) {
  REQUIRE_SAMPLES();
  using Edit = std::function<void(const std::string& property, std::vector<std::uint8_t>&)>;
  // The edit is called for every property copied and picks its target by name. Opening the media
  // and counting channels have separate expected codes, since a count can succeed where the open
  // fails.
  struct Case {
    const char* what;
    Edit edit;
    omfErr_t open, channels;
  };
  const Case cases[] = {
      {"descriptor length above the frames",
       [](const std::string& p, std::vector<std::uint8_t>& b) {
         // The bytes are little-endian: 0x9C40 is 40000. Only values stored in 4 bytes are
         // replaced, so the new value keeps the old size.
         if (p == "OMFI:MDFL:Length" && b.size() == 4) b = {0x40, 0x9c, 0, 0};  // 40000
       },
       OM_ERR_NONE, OM_ERR_NONE},
      {"sample data cut",
       [](const std::string& p, std::vector<std::uint8_t>& b) {
         if (p == "OMFI:AIFC:AudioData") b.resize(1000);
       },
       OM_ERR_NONE, OM_ERR_NONE},
      {"header cut, channels from the summary",
       [](const std::string& p, std::vector<std::uint8_t>& b) {
         // Twenty bytes can't hold the COMM chunk, whose body alone takes 22 in an uncompressed
         // AIFC header, so the open has no format to work with.
         if (p == "OMFI:AIFC:AudioData") b.resize(20);
       },
       OM_ERR_AIFC_DATA, OM_ERR_NONE},
      {"header and summary cut",
       [](const std::string& p, std::vector<std::uint8_t>& b) {
         if (p == "OMFI:AIFC:AudioData" || p == "OMFI:AIFD:Summary") b.resize(20);
       },
       OM_ERR_AIFC_DATA, OM_ERR_NONE},  // each track of the file mob then stands for a channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturedError captured;
    auto source = bento::Container::OpenFile(SamplePath("Complx2x.omf"), Capture(&captured));
    ASSERT_NE(source, nullptr);
    TempDir dir;
    std::string error;
    ASSERT_TRUE(CopyContainer(*source, dir.File("m.omf"), &error,
                              [&](bento::ObjectId, const std::string& property, std::string&,
                                  std::vector<std::uint8_t>& bytes) {
                                c.edit(property, bytes);
                                return true;
                              }))
        << error;
    OpenedFile f(dir.File("m.omf"));
    ASSERT_EQ(f.openResult(), 0);
    ToolkitObject master = f.Mob("Synchronized AV", kMasterMob);
    ASSERT_NE(master, nullptr);
    ToolkitMedia* media = nullptr;
    EXPECT_EQ(omfmMediaOpenForTrack(f.file(), master, 2, &media), c.open);
    // The handle stays null when the open is refused, and only the channel count is left to check.
    if (media) {
      omfLength_t described = 0;
      EXPECT_EQ(omfmMediaCountSamples(media, &described), OM_ERR_NONE);
      // Two bytes per described sample is what the descriptor promises; a described length of
      // 40000 would mean 80000 bytes. The stream has to end before that, without an error from the
      // count.
      EXPECT_LT(FetchAll(media, 2).size(), static_cast<std::size_t>(described) * 2);
    }
    std::int32_t count = 0;
    // Asked of the mob and not of the media handle, so it runs even after a refused open.
    EXPECT_EQ(omfmMobCountChannels(f.file(), master, 2, f.Sound(), &count), c.channels);
    if (c.channels == OM_ERR_NONE) {
      EXPECT_EQ(count, 1);
    }
  }
}

}  // namespace
