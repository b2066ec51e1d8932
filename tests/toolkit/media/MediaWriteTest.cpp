/*
 * Writes audio into new OMF files and checks it by reading it back through the toolkit, by handing
 * it to sox and by inspecting the descriptors and tracks left behind. Most stream tests share one
 * path: generated samples go through WriteMedia in a session of its own, and the finished file is
 * then opened in a second session and compared with those samples. Other tests cover descriptors
 * filled from raw audio files, locators, refused calls and media held in a second OMF file.
 * Sessions do not overlap: a writing session is stopped before an OpenedFile begins the reading
 * one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Listing.h"
#include "MediaTestSupport.h"
#include "omfi/OMToolkitWrite.h"
#include "support/TempDir.h"

namespace {

// Deterministic little-endian samples, different in every byte position and channel.
std::vector<std::uint8_t> Samples(omfLength_t frames, std::int32_t channels, std::int32_t bits) {
  // Rounds up to whole bytes, so 8, 16 and 24 bits take 1, 2 and 3 bytes a sample.
  const std::size_t bps = static_cast<std::size_t>((bits + 7) / 8);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) * bps);
  // The seed depends on the format but not on the length: 16-bit mono starts from 12345 + 497 =
  // 12842, and a shorter run is a prefix of a longer one of the same format. The arithmetic is
  // unsigned, so overflow wraps in a defined way.
  std::uint32_t x = 12345u + static_cast<std::uint32_t>(bits * 31 + channels);
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23 because the lowest bits of such a generator repeat after very short
    // periods.
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

// The samples are kept little-endian however they were handed over, so every test compares against
// the same form.
struct Written {
  std::string path;
  std::vector<std::uint8_t> samples;
};

// The samples as an AIFC stream stores them: each sample's bytes reversed.
std::vector<std::uint8_t> BigEndian(std::vector<std::uint8_t> samples, std::int32_t bits) {
  const std::size_t bps = static_cast<std::size_t>((bits + 7) / 8);
  // Steps by whole samples: at 24 bits the bytes 01 02 03 become 03 02 01, while at 8 bits nothing
  // changes. The loop bound keeps an incomplete last sample from being reversed past the end.
  for (std::size_t i = 0; i + bps <= samples.size(); i += bps) std::reverse(samples.begin() + i, samples.begin() + i + bps);
  return samples;
}

// Chooses the write call in WriteMedia: the first goes through omfmWriteDataSamples, the second
// through omfmWriteRawDataSamples, and the third copies into omfmSampleRoom and commits. The
// numeric value also appears in file names and traces, so reordering changes those.
enum class Handed { kLittleEndian, kStreamOrder, kIntoRoom };

// A file with one master mob "M" and its file mob "F" of `codec`, holding `frames` frames
// written in uneven blocks; handed over little-endian, as the stream stores them, or put into
// rooms of the stream (in its order, some rooms filled only in part).
Written WriteMedia(const TempDir& dir, const char* codec, std::int32_t bits, std::int32_t channels, omfLength_t frames,
                   Handed how = Handed::kLittleEndian) {
  // The name carries every parameter, so cases that share one directory do not overwrite each
  // other. AIFC at 24 bits, 2 channels, 7001 frames in stream order becomes
  // media-AIFC24-2-7001-1.omf.
  Written w{dir.File(std::string("media-") + codec + std::to_string(bits) + "-" + std::to_string(channels) + "-" +
                     std::to_string(frames) + "-" + std::to_string(static_cast<int>(how)) + ".omf"),
            Samples(frames, channels, bits)};
  const bool streamOrder = how != Handed::kLittleEndian;
  // Only AIFC needs its bytes turned for the stream's own order; WAVE stores little-endian, which
  // the generated samples already are.
  const std::vector<std::uint8_t> handed =
      streamOrder && std::strcmp(codec, "AIFC") == 0 ? BigEndian(w.samples, bits) : w.samples;
  // EXPECT is used throughout this function because the fatal ASSERT macros only compile in
  // functions returning void. A failed step is therefore reported, and the code carries on.
  EXPECT_EQ(omfsSessionStart(), 0);
  omfmInit(omfsActiveSession);
  ToolkitFile* file = nullptr;
  ToolkitObject master = nullptr, fileMob = nullptr;
  ToolkitMedia* media = nullptr;
  EXPECT_EQ(omfsFileCreateRev2(w.path.c_str(), &file), 0);
  EXPECT_EQ(omfmMasterMobNew(file, "M", &master), 0);
  EXPECT_EQ(omfmFileMobCreate(file, "F", Rational{48000, 1}, codec, &fileMob), 0);
  EXPECT_EQ(omfmAudioMediaCreate(file, master, fileMob, Rational{48000, 1}, bits, channels, &media), 0);
  // The file counts as having an open write stream from the creation of the handle until its
  // close, which is checked again below.
  EXPECT_TRUE(omfsFileHasOpenWriteStream(file));
  const std::size_t frameBytes = static_cast<std::size_t>((bits + 7) / 8 * channels);
  // One frame, then uneven blocks, then what is left.
  omfLength_t done = 0;
  for (omfLength_t block : {omfLength_t{1}, omfLength_t{999}, omfLength_t{999}, omfLength_t{5040}, frames}) {
    // Trims each block to what remains. For 12345 frames the blocks are 1, 999, 999, 5040 and
    // 5306; for 3 frames they are 1, 2 and then three empty ones, so zero-length writes are
    // exercised as well.
    block = std::min(block, frames - done);
    const std::uint8_t* from = handed.data() + static_cast<std::size_t>(done) * frameBytes;
    // An empty block skips the room and goes to the raw write below, since this mode also counts
    // as stream order.
    if (how == Handed::kIntoRoom && block > 0) {
      void* room = nullptr;
      // Asks for seven frames more than are filled, so the stream may only advance by the number
      // committed, not by the size of the room.
      EXPECT_EQ(omfmSampleRoom(media, block + 7, &room), 0);
      std::memcpy(room, from, static_cast<std::size_t>(block) * frameBytes);
      EXPECT_EQ(omfmCommitSamples(media, block), 0);
    } else {
      EXPECT_EQ(streamOrder ? omfmWriteRawDataSamples(media, block, from) : omfmWriteDataSamples(media, block, from), 0);
    }
    done += block;
  }
  EXPECT_EQ(omfmMediaHandleClose(media), 0);
  EXPECT_FALSE(omfsFileHasOpenWriteStream(file));
  EXPECT_EQ(omfsFileCloseAndFree(file), 0);
  // The session ends before the path is returned, so that the caller can list the file or open it
  // in a session of its own.
  omfsSessionStop();
  return w;
}

// What is written comes back bit-identical through the reader, in both codecs, at 8, 16 and
// 24 bits, mono and stereo, whether handed over little-endian, in the stream's own order or into
// its rooms; the close made the descriptor and every track (the master's track 1 as long as
// the samples).
TEST(MediaWrite, WrittenAudioReadsBackBitIdentical) {
  // The lengths cover edge cases: no frames at all, 3 frames of 24-bit mono (9 bytes) and 999 of
  // 8-bit mono, both odd byte counts for which IFF and RIFF chunks need a pad byte. The larger
  // ones reach the last, trimmed block of WriteMedia.
  struct Case {
    const char* codec;
    std::int32_t bits, channels;
    omfLength_t frames;
    Handed how;
  } cases[] = {{"AIFC", 16, 1, 12345, Handed::kLittleEndian}, {"AIFC", 24, 2, 7001, Handed::kLittleEndian},
               {"AIFC", 8, 1, 999, Handed::kLittleEndian},    {"WAVE", 16, 2, 10080, Handed::kLittleEndian},
               {"WAVE", 24, 1, 3, Handed::kLittleEndian},     {"AIFC", 16, 1, 0, Handed::kLittleEndian},
               {"AIFC", 16, 1, 12345, Handed::kStreamOrder},  {"AIFC", 24, 2, 7001, Handed::kStreamOrder},
               {"AIFC", 24, 1, 20000, Handed::kStreamOrder},  {"WAVE", 24, 1, 3, Handed::kStreamOrder},
               {"AIFC", 16, 1, 12345, Handed::kIntoRoom},     {"AIFC", 24, 2, 7001, Handed::kIntoRoom},
               {"WAVE", 16, 1, 20000, Handed::kIntoRoom}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.bits) + " x" + std::to_string(c.channels) + " handed " +
                 std::to_string(static_cast<int>(c.how)));
    const Written w = WriteMedia(dir, c.codec, c.bits, c.channels, c.frames, c.how);
    EXPECT_EQ(ListOmfFile(w.path).find("!error"), std::string::npos);  // before a session of its own
    OpenedFile f(w.path);
    ASSERT_EQ(f.openResult(), 0);
    ToolkitObject master = f.Mob("M", kMasterMob), fileMob = f.Mob("F", kFileMob);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(fileMob, nullptr);
    std::int32_t tracks = 0;
    ASSERT_EQ(omfiMobCountTracks(f.file(), master, &tracks), 0);
    // The writer makes one master track per channel, numbered from 1, although the samples lie
    // interleaved in a single stream.
    EXPECT_EQ(tracks, c.channels);
    for (std::uint32_t ch = 1; ch <= static_cast<std::uint32_t>(c.channels); ++ch) {
      ToolkitObject track = nullptr, segment = nullptr;
      // Starts at -1 so that a call that leaves it untouched cannot pass for the case with 0
      // frames.
      omfLength_t length = -1;
      std::uint32_t phys = 0;
      ASSERT_EQ(omfiMobFindTrackByID(f.file(), master, ch, &track), 0);
      ASSERT_EQ(omfiTrackReadSegment(f.file(), track, nullptr, &segment), 0);
      ASSERT_EQ(omfiComponentReadLength(f.file(), segment, &length), 0);
      EXPECT_EQ(length, c.frames);
      ASSERT_EQ(omfiMobFindTrackByID(f.file(), fileMob, ch, &track), 0);
      // On the file mob the physical number ties a track to its channel in the stream, so track 2
      // of a stereo file must say 2.
      ASSERT_EQ(omfiTrackGetPhysicalNumber(f.file(), track, &phys), 0);
      EXPECT_EQ(phys, ch);
    }
    ToolkitObject desc = nullptr;
    omfLength_t length = -1;
    bool isOmfi = false;
    ASSERT_EQ(omfmMobReadDescriptor(f.file(), fileMob, &desc), 0);
    ASSERT_EQ(omfsGetLengthProp(f.file(), desc, OMFI_MDFL_Length, &length), 0);
    ASSERT_EQ(omfsGetBooleanProp(f.file(), desc, OMFI_MDFL_IsOMFI, &isOmfi), 0);
    EXPECT_EQ(length, c.frames);
    EXPECT_TRUE(isOmfi);
    std::uint16_t privateBits = 0, privateChannels = 0;
    // These two properties are addressed by number and read as two-byte integers. The checks
    // expect 292 to hold the sample size and 291 the channel count, for both codecs.
    ASSERT_EQ(omfsPropertyReadData(f.file(), desc, static_cast<omfProperty_t>(292), 0, true, omfi_UInt16, 2, &privateBits), 0);
    ASSERT_EQ(omfsPropertyReadData(f.file(), desc, static_cast<omfProperty_t>(291), 0, true, omfi_UInt16, 2, &privateChannels), 0);
    EXPECT_EQ(privateBits, c.bits);
    EXPECT_EQ(privateChannels, c.channels);

    ToolkitMedia* media = nullptr;
    // Opening track 1 of the master gives the whole interleaved stream, not one channel of it: the
    // channel count below is the full one, and the fetched bytes are compared with all the
    // samples.
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), master, 1, &media), 0);
    Rational rate{0, 0};
    std::int32_t bits = 0, channels = 0;
    // Four characters of codec ID and the terminating null.
    char codec[5] = "";
    ASSERT_EQ(omfmMediaDescribeAudio(media, &rate, &bits, &channels), 0);
    ASSERT_EQ(omfmMediaGetCodecID(media, codec), 0);
    EXPECT_EQ(rate.numerator, 48000);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    EXPECT_STREQ(codec, c.codec);
    // With 4000 frames a fetch, 12345 frames arrive as three full blocks and one of 345. Comparing
    // inside EXPECT_TRUE keeps a mismatch from printing the sample bytes.
    EXPECT_TRUE(FetchAll(media, 4000) == w.samples);
  }
}

// The AIFC and WAVE data the writer embeds, taken out of the container, is read by sox to the
// same samples, however they were handed over.
TEST(MediaWrite, EmbeddedDataIsReadBySox) {
#ifdef _WIN32
  GTEST_SKIP() << "sox runs on the Linux build only";
#else
  // A non-zero exit of the shell command means sox cannot be run, and the test is then skipped,
  // not failed.
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  for (const char* codec : {"AIFC", "WAVE"}) {
    for (const auto& [how, bits] :
         {std::pair{Handed::kLittleEndian, 16}, std::pair{Handed::kLittleEndian, 24}, std::pair{Handed::kStreamOrder, 16},
          std::pair{Handed::kStreamOrder, 24}, std::pair{Handed::kIntoRoom, 16}, std::pair{Handed::kIntoRoom, 24}}) {
      SCOPED_TRACE(std::string(codec) + " " + std::to_string(bits) + " handed " + std::to_string(static_cast<int>(how)));
      const Written w = WriteMedia(dir, codec, bits, 2, 4410, how);
      OpenedFile f(w.path);
      ToolkitObject head = omfsFileGetHead(f.file()), data = nullptr;
      // Array elements count from 1, and WriteMedia creates a single stream, so this is its media
      // data.
      ASSERT_EQ(omfsGetObjRefArrayElem(f.file(), head, OMFI_HEAD_MediaData, 1, &data), 0);
      // The codec decides which property holds the embedded audio, so the wrong choice would look
      // for data that this object does not have.
      const omfProperty_t prop = std::strcmp(codec, "WAVE") == 0 ? OMFI_WAVE_AudioData : OMFI_AIFC_AudioData;
      omfLength_t size = 0;
      // The size is asked for first so that the image can be read in one call. At most 4410 * 2 *
      // 3 = 26460 sample bytes plus headers are expected, which fits the 32-bit count of the read.
      ASSERT_EQ(omfsPropertyGetSize(f.file(), data, prop, &size), 0);
      std::string image(static_cast<std::size_t>(size), '\0');
      ASSERT_EQ(omfsPropertyReadData(f.file(), data, prop, 0, false, omfi_DataValue, static_cast<std::int32_t>(size),
                                     image.data()),
                0);
      // The extension tells sox which format to expect.
      const std::string in = dir.File(std::strcmp(codec, "WAVE") == 0 ? "x.wav" : "x.aif"), out = dir.File("x.raw");
      ASSERT_TRUE(WriteWholeFile(in, image));
      // The output is raw, little-endian and of the same sample size, so it can be compared byte
      // for byte with the samples kept by WriteMedia. The paths are quoted in case the directory
      // contains spaces.
      const std::string command = "sox \"" + in + "\" -t raw -e signed-integer -b " + std::to_string(bits) +
                                  " -L \"" + out + "\" 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::string decoded = ReadWholeFile(out);
      EXPECT_TRUE(decoded == std::string(w.samples.begin(), w.samples.end()));
    }
  }
#endif
}

// Samples fetched in their stored order are what sox reads from them as big-endian (AIFC) or
// little-endian (WAVE) raw data: the samples written, in uneven fetches that end mid-stream.
TEST(MediaWrite, StoredOrderFetchIsReadBySoxInThatOrder) {
#ifdef _WIN32
  GTEST_SKIP() << "sox runs on the Linux build only";
#else
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  for (const char* codec : {"AIFC", "WAVE"}) {
    for (std::int32_t bits : {16, 24}) {
      for (std::int32_t channels : {1, 2}) {
        SCOPED_TRACE(std::string(codec) + " " + std::to_string(bits) + " x" + std::to_string(channels));
        const Written w = WriteMedia(dir, codec, bits, channels, 5003);
        OpenedFile f(w.path);
        ToolkitMedia* media = nullptr;
        ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("M", kMasterMob), 1, &media), 0);
        std::int64_t got = 0;
        bool bigEndian = false;
        // A missing buffer and a missing order flag are refused. The total size checked after the
        // loop also shows that this call took nothing from the stream.
        EXPECT_EQ(omfmMediaFetchStoredSamples(media, 1, 64, nullptr, &got, nullptr), OM_ERR_NULL_PARAM);
        std::string stored;
        std::vector<std::uint8_t> block(4096);
        // Runs until a fetch succeeds with zero bytes, which is how the end of the stream shows
        // here. At 24-bit stereo 777 frames would need 4662 bytes, so there the 4096-byte block
        // limits the fetch, not the frame count.
        do {
          bigEndian = std::strcmp(codec, "WAVE") == 0;  // each fetch must say, not keep the last
          ASSERT_EQ(omfmMediaFetchStoredSamples(media, 777, static_cast<std::int64_t>(block.size()), block.data(),
                                                &got, &bigEndian),
                    0);
          // Checked on the final, empty fetch as well, whose answer is the one passed to sox
          // below.
          EXPECT_EQ(bigEndian, std::strcmp(codec, "AIFC") == 0);
          stored.append(block.begin(), block.begin() + got);
        } while (got > 0);
        EXPECT_EQ(omfmMediaHandleClose(media), 0);
        ASSERT_EQ(stored.size(), w.samples.size());

        const std::string in = dir.File("stored.raw"), out = dir.File("decoded.raw");
        ASSERT_TRUE(WriteWholeFile(in, stored));
        const std::string format = " -t raw -r 48000 -e signed-integer -b " + std::to_string(bits) + " -c " +
                                   std::to_string(channels);
        // Raw data has no header, so the format is spelled out for both files. The input is read
        // in the order the fetch reported, and the output is turned to little-endian for the
        // comparison.
        const std::string command = "sox" + format + (bigEndian ? " -B" : " -L") + " \"" + in + "\"" + format +
                                    " -L \"" + out + "\" 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(ReadWholeFile(out) == std::string(w.samples.begin(), w.samples.end()));
      }
    }
  }
#endif
}

// Writes a minimal 16-bit stereo file, AIFF at 48000 or otherwise WAVE at 44100, with 4 bytes a
// frame. A failed ASSERT in here returns only from this function, not from the calling test.
void WriteRaw(const std::string& path, const std::string& kind, std::uint32_t frames) {
  std::string s;
  auto be32 = [&](std::uint32_t v) {
    // Highest byte first, as AIFF wants its numbers: 18 becomes 00 00 00 12 in hexadecimal.
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  };
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  if (kind == "AIFF") {
    s = "FORM";
    // The size counts what follows it: 4 for the form type, 8 + 18 for COMM and 8 + 8 for SSND
    // before the samples, which makes 46. With 4800 frames it is 46 + 19200 = 19246.
    be32(46 + frames * 4);
    s += "AIFFCOMM";
    be32(18);
    // The length is given explicitly because the bytes contain nulls, at which a plain literal
    // would be cut off.
    s += std::string("\0\x02", 2);
    be32(frames);
    s += std::string("\0\x10\x40\x0e\xbb\x80\0\0\0\0\0\0", 12);  // 16 bits, 48000
    s += "SSND";
    // The 8 counts the offset and block size, the two zero words written next, ahead of the
    // samples.
    be32(8 + frames * 4);
    be32(0);
    be32(0);
  } else {
    s = "RIFF";
    // Again the bytes after this field: 4 for WAVE, 8 + 16 for the format chunk and 8 for the data
    // header, 36 in all. With 441 frames it is 36 + 1764 = 1800.
    le32(36 + frames * 4);
    s += "WAVEfmt ";
    le32(16);
    s += std::string("\x01\0\x02\0", 4);
    le32(44100);
    le32(44100 * 4);
    s += std::string("\x04\0\x10\0data", 8);
    le32(frames * 4);
  }
  // The samples are one repeated byte, since the test below looks at what the headers say and not
  // at the sound.
  s += std::string(frames * 4, '\x5a');
  ASSERT_TRUE(WriteWholeFile(path, s));
}

// Raw files are described from their own headers into the file mob's descriptor, in the
// descriptor codec's summary, and are free to delete as soon as the call returns (Q9).
TEST(MediaWrite, RawFilesDescribeTheirDescriptors) {
  TempDir dir;
  const std::string aiff = dir.File("src.aif"), wave = dir.File("src.wav");
  ASSERT_EQ(omfsSessionStart(), 0);
  ASSERT_EQ(omfmInit(omfsActiveSession), 0);
  ToolkitFile* file = nullptr;
  ASSERT_EQ(omfsFileCreateRev2(dir.File("ref.omf").c_str(), &file), 0);
  struct Case {
    const char* source;
    const char* codec;
    bool link;
    omfLength_t frames;
    std::int32_t summaryBytes;
  } cases[] = {{"AIFF", "AIFC", false, 4800, 74}, {"WAVE", "WAVE", true, 441, 36}, {"WAVE", "AIFC", false, 7, 74}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + c.codec);
    const std::string& path = std::strcmp(c.source, "AIFF") == 0 ? aiff : wave;
    WriteRaw(path, c.source, static_cast<std::uint32_t>(c.frames));
    ToolkitObject fileMob = nullptr, desc = nullptr;
    // The rate of 1/1 matches neither source, so the check further down shows that the rate from
    // the raw file's header replaced it.
    ASSERT_EQ(omfmFileMobCreate(file, "F", Rational{1, 1}, c.codec, &fileMob), 0);
    if (c.link) {
      ASSERT_EQ(omfmFileMobLinkRawFile(file, fileMob, path.c_str(), static_cast<std::int32_t>(path.size() + 1)), 0);
    } else {
      ToolkitFile* raw = nullptr;
      ASSERT_EQ(omfsRawMediaFileOpen(path.c_str(), static_cast<std::int32_t>(path.size() + 1), omfsActiveSession, &raw), 0);
      ASSERT_EQ(omfmCodecFillDescriptor(file, fileMob, raw), 0);
      EXPECT_FALSE(omfsFileIsValid(raw));  // no OMF calls on a raw handle
    }
    // With the source gone, the values checked from here on can only come from the OMF file. It
    // also clears the path, which both WAVE cases use.
    EXPECT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(omfmMobReadDescriptor(file, fileMob, &desc), 0);
    Rational rate{0, 0};
    omfLength_t length = 0, summary = 0;
    ASSERT_EQ(omfsGetRationalProp(file, desc, OMFI_MDFL_SampleRate, &rate), 0);
    ASSERT_EQ(omfsGetLengthProp(file, desc, OMFI_MDFL_Length, &length), 0);
    ASSERT_EQ(omfsPropertyGetSize(file, desc, std::strcmp(c.codec, "WAVE") == 0 ? OMFI_WAVD_Summary : OMFI_AIFD_Summary,
                                  &summary),
              0);
    EXPECT_EQ(rate.numerator, std::strcmp(c.source, "AIFF") == 0 ? 48000 : 44100);
    EXPECT_EQ(length, c.frames);
    EXPECT_EQ(summary, c.summaryBytes);
    std::int32_t channels = 0;
    ASSERT_EQ(omfmMobCountChannels(file, fileMob, 1, nullptr, &channels), 0);  // from the summary
    EXPECT_EQ(channels, 2);
  }
  ToolkitFile* raw = nullptr;
  const std::string missing = dir.File("none.wav");
  // The same path is tried twice: first absent, which is an open error, then holding plain text,
  // which no codec recognises. The handle must stay null both times.
  EXPECT_EQ(omfsRawMediaFileOpen(missing.c_str(), 64, omfsActiveSession, &raw), OM_ERR_BADOPEN);
  ASSERT_TRUE(WriteWholeFile(missing, "not audio at all"));
  EXPECT_EQ(omfsRawMediaFileOpen(missing.c_str(), 64, omfsActiveSession, &raw), OM_ERR_CODEC_INVALID);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(omfsFileCloseAndFree(file), 0);
  omfsSessionStop();
}

// Locators of every kind attach to a descriptor and come back in order with their texts.
TEST(MediaWrite, AttachedLocatorsWalkBackInOrder) {
  TempDir dir;
  ASSERT_EQ(omfsSessionStart(), 0);
  ToolkitFile* file = nullptr;
  ToolkitObject fileMob = nullptr;
  ASSERT_EQ(omfsFileCreateRev2(dir.File("loc.omf").c_str(), &file), 0);
  ASSERT_EQ(omfmFileMobCreate(file, "F", Rational{48000, 1}, "WAVE", &fileMob), 0);
  const char* kinds[][2] = {{"DOSL", "C:\\a\\b.wav"}, {"WINL", "D:\\w.wav"}, {"UNXL", "/u/x.wav"},
                            {"TXTL", "on the shelf"}, {"NETL", "file:///n/y.wav"}, {"MACL", "z.wav"}};
  for (auto& k : kinds) ASSERT_EQ(omfmMobAttachLocator(file, fileMob, k[0], k[1]), 0);
  // The Mac form takes a volume and a path separately and reads back as one text joined by a
  // colon, M-2:m.wav.
  ASSERT_EQ(omfmMobAttachMacLocator(file, fileMob, "M-2", "m.wav"), 0);
  // An unknown kind is refused and attaches nothing: the count below is 7, the six of the table
  // plus the Mac one.
  EXPECT_EQ(omfmMobAttachLocator(file, fileMob, "SDSL", "x"), OM_ERR_LOCATOR_KIND);
  std::int32_t count = 0;
  ASSERT_EQ(omfmMobCountLocators(file, fileMob, &count), 0);
  EXPECT_EQ(count, 7);
  ToolkitIterator* it = nullptr;
  ASSERT_EQ(omfiIterCreate(file, &it), 0);
  ToolkitObject loc = nullptr;
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(omfmMobWalkLocators(it, fileMob, &loc), 0);
    char kind[5] = "", path[260] = "";
    ASSERT_EQ(omfmLocatorDescribe(file, loc, kind, sizeof path, path), 0);
    EXPECT_STREQ(kind, i < 6 ? kinds[i][0] : "MACL");
    EXPECT_STREQ(path, i < 6 ? kinds[i][1] : "M-2:m.wav");
  }
  // The eighth step must report the end, so the walk neither repeats nor invents a locator.
  EXPECT_EQ(omfmMobWalkLocators(it, fileMob, &loc), OM_ERR_NO_MORE_OBJECTS);
  omfiIterDestroy(it);
  ToolkitObject desc = nullptr;
  // Starts as true so that the false expected below has to come from the descriptor.
  bool isOmfi = true;
  ASSERT_EQ(omfmMobReadDescriptor(file, fileMob, &desc), 0);
  ASSERT_EQ(omfsGetBooleanProp(file, desc, OMFI_MDFL_IsOMFI, &isOmfi), 0);
  EXPECT_FALSE(isOmfi);  // Q22
  EXPECT_EQ(omfsFileCloseAndFree(file), 0);
  omfsSessionStop();
}

// Streams refuse what their mode or their shape does not allow.
TEST(MediaWrite, StreamsRefuseWrongUse) {
  TempDir dir;
  ASSERT_EQ(omfsSessionStart(), 0);
  ToolkitFile* file = nullptr;
  ToolkitObject master = nullptr, fileMob = nullptr;
  ToolkitMedia* media = nullptr;
  ASSERT_EQ(omfsFileCreateRev2(dir.File("w.omf").c_str(), &file), 0);
  ASSERT_EQ(omfmMasterMobNew(file, "M", &master), 0);
  ASSERT_EQ(omfmFileMobCreate(file, "F", Rational{48000, 1}, "AIFC", &fileMob), 0);
  // Each of these calls breaks one rule: sample size, channel count, rate, or the order of the two
  // mobs. The same mobs are then accepted with good values, so a refused call must leave them
  // usable.
  EXPECT_EQ(omfmSoundMediaCreate(file, master, fileMob, Rational{48000, 1}, 0, &media), OM_ERR_BADSAMPLESIZE);
  EXPECT_EQ(omfmSoundMediaCreate(file, master, fileMob, Rational{48000, 1}, 64, &media), OM_ERR_BADSAMPLESIZE);
  EXPECT_EQ(omfmAudioMediaCreate(file, master, fileMob, Rational{48000, 1}, 16, 0, &media), OM_ERR_BADCHANNELS);
  EXPECT_EQ(omfmSoundMediaCreate(file, master, fileMob, Rational{0, 1}, 16, &media), OM_ERR_BADRATE);
  EXPECT_EQ(omfmSoundMediaCreate(file, fileMob, master, Rational{48000, 1}, 16, &media), OM_ERR_NOT_FILEMOB);
  ASSERT_EQ(omfmSoundMediaCreate(file, master, fileMob, Rational{48000, 1}, 16, &media), 0);
  std::uint8_t buf[8] = {};
  std::int64_t got = 0;
  EXPECT_EQ(omfmMediaFetchSamples(media, 1, 8, buf, &got), OM_ERR_MEDIA_OPENMODE);
  EXPECT_EQ(omfmWriteDataSamples(media, -1, buf), OM_ERR_REQUIRED_POSITIVE);
  // Four frames of 16-bit mono are 8 bytes, exactly the buffer.
  EXPECT_EQ(omfmWriteDataSamples(media, 4, buf), 0);
  EXPECT_EQ(omfmMediaHandleClose(media), 0);
  // After its own close the handle is still recognised but no longer writable; after the file's
  // close, further down, the same call reports a bad handle instead.
  EXPECT_EQ(omfmWriteDataSamples(media, 4, buf), OM_ERR_MEDIA_OPENMODE);
  // A stream still open when the file closes is finished by the close.
  ToolkitObject master2 = nullptr, fileMob2 = nullptr;
  ASSERT_EQ(omfmMasterMobNew(file, "M2", &master2), 0);
  ASSERT_EQ(omfmFileMobCreate(file, "F2", Rational{48000, 1}, "WAVE", &fileMob2), 0);
  ASSERT_EQ(omfmSoundMediaCreate(file, master2, fileMob2, Rational{48000, 1}, 16, &media), 0);
  EXPECT_EQ(omfmWriteDataSamples(media, 4, buf), 0);
  EXPECT_EQ(omfsFileCloseAndFree(file), 0);
  EXPECT_EQ(omfmWriteDataSamples(media, 4, buf), OM_ERR_BAD_MDHDL);
  omfsSessionStop();
  OpenedFile f(dir.File("w.omf"));
  ASSERT_EQ(f.openResult(), 0);
  for (const char* name : {"M", "M2"}) {
    ToolkitMedia* back = nullptr;
    omfLength_t frames = 0;
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob(name, kMasterMob), 1, &back), 0) << name;
    ASSERT_EQ(omfmMediaCountSamples(back, &frames), 0);
    // Only the one accepted write to each stream may count: the negative one and those after a
    // close must have added nothing.
    EXPECT_EQ(frames, 4) << name;
    // The arguments would be valid in a writable file, so the refusal comes from the file being
    // open for reading.
    EXPECT_EQ(omfmSoundMediaCreate(f.file(), nullptr, f.Mob(name == std::string("M") ? "F" : "F2", kFileMob),
                                   Rational{48000, 1}, 16, &media),
              OM_ERR_READ_ONLY_FILE);
  }
}

}  // namespace

namespace {

// A file mob whose media lies in another OMF file (IsOMFI true, a locator naming that file)
// reads it from there; the other file is held only while a stream needs it.
TEST(MediaWrite, MediaInAnotherOmfFileIsReadThroughItsLocator) {
  TempDir dir;
  const std::string composition = dir.File("uses.omf"), holder = dir.File("holds.omf");
  const std::vector<std::uint8_t> samples = Samples(3000, 1, 16);
  ToolkitObject sound = nullptr;
  omfErr_t status = 0;
  // Carries the file mob's ID from the first file to the second; the shared ID is what links the
  // two.
  UID id{0, 0, 0};
  {  // The composition's file mob: a locator to the other file, no media of its own.
    ASSERT_EQ(omfsSessionStart(), 0);
    ToolkitFile* file = nullptr;
    ToolkitObject master = nullptr, fileMob = nullptr, desc = nullptr;
    ASSERT_EQ(omfsFileCreateRev2(composition.c_str(), &file), 0);
    ASSERT_EQ(omfiDatakindFindByName(file, "omfi:data:Sound", &sound, &status), 0);
    ASSERT_EQ(omfmFileMobCreate(file, "F", Rational{48000, 1}, "WAVE", &fileMob), 0);
    ASSERT_EQ(omfiMobGetMobID(file, fileMob, &id), 0);
    // A bare file name, with the holder written into the same directory as the composition. The
    // holder does not exist yet, so attaching a locator must not need its target.
    ASSERT_EQ(omfmMobAttachLocator(file, fileMob, "UNXL", "holds.omf"), 0);
    ASSERT_EQ(omfmMobReadDescriptor(file, fileMob, &desc), 0);
    // Attaching a locator leaves this flag false, as the locator test shows, so it is set by hand
    // to mark the target as an OMF file.
    ASSERT_EQ(omfsPutBooleanProp(file, desc, OMFI_MDFL_IsOMFI, true), 0);
    // Gives the file mob a track 3000 frames long without any media, so that the master track has
    // something to refer to.
    ASSERT_EQ(omfmMobAddEmptyRef(file, fileMob, 1, 3000, sound, Rational{48000, 1}), 0);
    ASSERT_EQ(omfmMasterMobNew(file, "M", &master), 0);
    ASSERT_EQ(omfmMobAddMasterTrack(file, master, sound, 1, 1, "", fileMob), 0);
    ASSERT_EQ(omfsFileCloseAndFree(file), 0);
    omfsSessionStop();
  }
  {  // The other file: a file mob of the same ID with the media.
    ASSERT_EQ(omfsSessionStart(), 0);
    ToolkitFile* file = nullptr;
    ToolkitObject fileMob = nullptr;
    ToolkitMedia* media = nullptr;
    ASSERT_EQ(omfsFileCreateRev2(holder.c_str(), &file), 0);
    ASSERT_EQ(omfmFileMobCreate(file, "F", Rational{48000, 1}, "WAVE", &fileMob), 0);
    // Replaces the ID this new mob was given with the composition's, without which the two mobs
    // would be unrelated.
    ASSERT_EQ(omfsPutUIDProp(file, fileMob, OMFI_MOBJ_MobID, id), 0);
    // No master mob is passed, so the stream belongs to the file mob alone.
    ASSERT_EQ(omfmSoundMediaCreate(file, nullptr, fileMob, Rational{48000, 1}, 16, &media), 0);
    ASSERT_EQ(omfmWriteDataSamples(media, 3000, samples.data()), 0);
    ASSERT_EQ(omfmMediaHandleClose(media), 0);
    ASSERT_EQ(omfsFileCloseAndFree(file), 0);
    omfsSessionStop();
  }

  {
    // The block bounds the session: the destructor stops it at the closing brace, before the
    // holder is removed.
    OpenedFile f(composition);
    ASSERT_EQ(f.openResult(), 0);
    ToolkitMedia *m = nullptr, *open = nullptr;
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("M", kMasterMob), 1, &m), 0);
    EXPECT_TRUE(FetchAll(m, 1000) == samples);
    // One stream closed, one left open: the session's stop releases it and the other file.
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("M", kMasterMob), 1, &open), 0);
    ASSERT_EQ(omfmMediaHandleClose(m), 0);
  }
  EXPECT_EQ(std::remove(holder.c_str()), 0);
  OpenedFile again(composition);
  ToolkitMedia* gone = nullptr;
  // The composition still opens, but its media cannot be found once the holder is deleted.
  EXPECT_EQ(omfmMediaOpenForTrack(again.file(), again.Mob("M", kMasterMob), 1, &gone), OM_ERR_MEDIA_NOT_FOUND);
}

}  // namespace
