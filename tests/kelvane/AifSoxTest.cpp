// sox as an independent reader and writer of AIFF and AIFC files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "support/CommandOutput.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

struct Format {
  std::uint16_t bits;
  std::uint16_t channels;
  std::uint32_t rate;
};

// Gives 2 × 2 × 3 = 12 formats. The 24-bit ones matter for byte order and padding, as a sample of
// three bytes can make the data length odd.
std::vector<Format> AllFormats() {
  std::vector<Format> out;
  for (std::uint16_t bits : {16, 24})
    for (std::uint16_t channels : {1, 2})
      for (std::uint32_t rate : {44100u, 48000u, 96000u}) out.push_back({bits, channels, rate});
  return out;
}

std::string Describe(const Format& f) {
  return std::to_string(f.bits) + " bits, " + std::to_string(f.channels) + " channels, " + std::to_string(f.rate) +
         " Hz";
}

// The commands run through a shell, and single quotes keep spaces and dollar signs in a path
// literal.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// Repeatable noise: the same seed gives the same bytes, with the arithmetic wrapping at 32 bits.
// The top byte is taken because the low bits of such a generator repeat after short periods.
std::string Pattern(std::size_t bytes, unsigned seed) {
  std::string out(bytes, '\0');
  std::uint32_t x = seed * 2654435761u + 1u;
  for (auto& c : out) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// Reverses the bytes inside each sample to change its endianness. At width 3 the outer two bytes
// trade places and the middle one stays. A trailing part shorter than width is left as it is.
std::string SwapEachSample(std::string bytes, std::size_t width) {
  for (std::size_t i = 0; i + width <= bytes.size(); i += width)
    for (std::size_t a = i, b = i + width - 1; a < b; ++a, --b) std::swap(bytes[a], bytes[b]);
  return bytes;
}

class AifSox : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so machines without sox report a
    // skip, not a failure.
    if (!SoxAvailable()) GTEST_SKIP() << "sox not found";
  }
  LogCapture log;
  TempDir dir;
};

TEST_F(AifSox, SoxReadsWhatWeWrite) {
  const std::uint32_t frames = 1001;
  for (const Format& f : AllFormats()) {
    SCOPED_TRACE(Describe(f));
    const std::uint32_t width = f.bits / 8;
    // Sample counts here run over all channels: 1001 stereo frames are 2002 samples.
    const std::uint32_t samples = frames * f.channels;
    const std::string data = Pattern(samples * width, f.bits + f.channels + f.rate);
    const std::string path = dir.File("ours.aifc");
    mediaMetrics m;
    m.nSamples = samples;
    m.nSampleRate = f.rate;
    m.nBitsPerSample = f.bits;
    m.nBytesPerSample = static_cast<std::uint16_t>(width);
    m.nChannels = f.channels;
    CAIFFormat* file = CreateAIFFfile(path.c_str(), &m);
    ASSERT_NE(file, nullptr);
    const std::uint32_t half = samples / 2 + 1;  // two writes, the second starting inside a frame
    // The tail goes in before the head, so the index argument, not the order of calls, must place
    // the samples. In mono, 500 samples land at index 501 first, then 501 at index 0.
    ASSERT_EQ(file->WriteSamples(samples - half, data.data() + half * width, half), kAifOk);
    ASSERT_EQ(file->WriteSamples(half, data.data(), 0), kAifOk);
    file->Close();
    delete file;

    bool ok = false;
    const std::string info = CommandOutput("sox --i -r " + Quote(path) + " && sox --i -c " + Quote(path) +
                                            " && sox --i -b " + Quote(path) + " && sox --i -s " + Quote(path),
                                        &ok);
    ASSERT_TRUE(ok) << info;
    // sox counts samples per channel, so its last number is the frame count for stereo as well.
    EXPECT_EQ(info, std::to_string(f.rate) + "\n" + std::to_string(f.channels) + "\n" + std::to_string(f.bits) + "\n" +
                        std::to_string(frames) + "\n");
    const std::string raw = CommandOutput(
        "sox -D " + Quote(path) + " -t raw -e signed -b " + std::to_string(f.bits) + " -L - 2>/dev/null", &ok);
    ASSERT_TRUE(ok);
    // AIFF data is big-endian and sox was asked for little-endian output, hence the swap.
    // Comparing inside EXPECT_TRUE keeps raw audio out of a failure message.
    EXPECT_TRUE(raw == SwapEachSample(data, width)) << "sox read " << raw.size() << " bytes";
  }
}

TEST_F(AifSox, WeReadWhatSoxWrites) {
  for (const Format& f : AllFormats()) {
    for (const char* extension : {"aiff", "aifc"}) {
      SCOPED_TRACE(Describe(f) + ", " + extension);
      const std::string path = dir.File(std::string("sox.") + extension);
      bool ok = false;
      // Channels of different pitch, so a channel swap shows.
      std::string made =
          CommandOutput("sox -D -n -r " + std::to_string(f.rate) + " -b " + std::to_string(f.bits) + " -c " +
                         std::to_string(f.channels) + " " + Quote(path) + " synth 0.05 sine 440 sine 1250 gain -3 2>&1",
                     &ok);
      ASSERT_TRUE(ok) << made;
      // sox decodes its own file to big-endian raw data, the order ReadSamples is expected to
      // return, so no swap is needed. Dithering is off with -D, which would otherwise be free to
      // alter samples.
      const std::string expected = CommandOutput(
          "sox -D " + Quote(path) + " -t raw -e signed -b " + std::to_string(f.bits) + " -B - 2>/dev/null", &ok);
      ASSERT_TRUE(ok);
      ASSERT_FALSE(expected.empty());

      CAIFFormat* file = OpenAIFFfile(path.c_str());
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->nSampleRate, f.rate);
      EXPECT_EQ(file->nChannels, f.channels);
      EXPECT_EQ(file->nBitsPerSample, f.bits);
      const std::uint32_t width = f.bits / 8;
      EXPECT_EQ(std::uint64_t{file->nTotalSamples} * width, expected.size());
      std::string got;
      std::vector<char> buffer(1000 * width);
      // The index advances in samples, not frames or bytes, and a short read marks the end. For
      // 2205 samples the reads start at 0, 1000 and 2000 and return 1000, 1000 and 205.
      for (std::uint32_t index = 0;; index += 1000) {
        std::uint32_t read = 0;
        ASSERT_EQ(file->ReadSamples(1000, buffer.data(), index, &read), kAifOk);
        got.append(buffer.data(), read * width);
        if (read < 1000) break;
      }
      EXPECT_TRUE(got == expected) << "read " << got.size() << " of " << expected.size() << " bytes";
      file->Close();
      delete file;
    }
  }
}

}  // namespace
