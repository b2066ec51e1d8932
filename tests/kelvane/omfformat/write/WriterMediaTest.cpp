/*
 * Exports sessions with embedded or referenced audio and checks where the samples end up, what the
 * OMF file says about them and which sources get deleted. Three tests put a FakeMedia in place
 * before the run and read the recorded streams and links from it afterwards. The last test has no
 * fake: it exports the same sources both ways and compares the sample hashes in the two listings.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeMedia.h"
#include "WriterFixture.h"
#include "refhost/MediaSynth.h"

namespace {

using Lines = std::vector<std::string>;

// The samples the synthesiser puts in a mono source, little-endian or big-endian.
std::string SynthBytes(std::int64_t frames, std::int32_t bits, bool bigEndian = false) {
  std::string bytes;
  for (std::int64_t f = 0; f < frames; ++f) {
    const std::int32_t v = refhost::SynthSample(f, 0, bits);
    for (int b = 0; b < bits / 8; ++b) {
      // At 24 bits the shifts run 16, 8, 0 for big-endian and 0, 8, 16 for little-endian; the mask
      // then keeps one byte of the sample, negative values included.
      const int shift = bigEndian ? bits - 8 - 8 * b : 8 * b;
      bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
  }
  return bytes;
}

// a.aif is used by clips on both tracks and unused.wav by none, so the run shows both that a
// source is embedded once and that an unused one is left alone.
TEST(WriterMedia, EmbedsAiffAndWaveSamplesInBlocks) {
  FakeMedia media;
  WriterRun run;
  refhost::ExportSessionModel model =
      Session({run.Source(1, "a.aif", 10000, 24), run.Source(2, "b.wav", 6000, 24), run.Source(3, "unused.wav", 100, 24)},
              {AudioTrack("A", 1, {Clip(1, 1, 0, 10000), Clip(2, 2, 10000, 6000)}),
               AudioTrack("B", 1, {Clip(3, 1, 0, 5000)})});
  model.bitDepth = 24;
  model.embedMedia = true;
  refhost::RunOutcome outcome = run.Run(model);
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  // One stream per source file, however many clips use it.
  ASSERT_EQ(media.streams.size(), 2u);
  // Blocks are counted in samples, and the last takes the remainder: 10000 = 3360 + 3360 + 3280.
  EXPECT_EQ(media.streams[0].blocks, (std::vector<std::int64_t>{3360, 3360, 3280}));
  EXPECT_EQ(media.streams[0].bits, 24);
  EXPECT_EQ(media.streams[0].rate.numerator, 48000);
  // Both go straight into the stream's room in its order: AIFF samples untouched, WAVE samples
  // turned from little-endian as they are copied.
  EXPECT_TRUE(media.streams[0].filled);
  EXPECT_TRUE(media.streams[0].bytes == SynthBytes(10000, 24, true)) << "AIFF samples as the file stores them";
  EXPECT_EQ(media.streams[1].blocks, (std::vector<std::int64_t>{3360, 2640}));
  EXPECT_TRUE(media.streams[1].filled);
  EXPECT_TRUE(media.streams[1].bytes == SynthBytes(6000, 24, true)) << "WAVE samples turned to the stream's order";
  EXPECT_TRUE(media.streams[0].closed && media.streams[1].closed);
  // Embedded files are removed by the host's export; a file no clip used is kept.
  ASSERT_TRUE(outcome.exportFiles.has_value());
  Lines deleted = outcome.exportFiles->deletedSourceFiles;
  // Sorted because the order of deletion is not part of what is checked.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (Lines{run.File("a.aif"), run.File("b.wav")}));
  const Lines lines = run.ListingLines();
  EXPECT_EQ(lines.back(), "end errors=0");
  EXPECT_EQ(LinesHolding(lines, "kind=FILE").size(), 2u);
  // The embedded WAVE source also gets an AIFF descriptor, since its samples are now stored in
  // that byte order.
  EXPECT_EQ(LinesHolding(lines, "descriptor class=AIFD").size(), 2u);
  EXPECT_EQ(media.links, 0);
}

// embedMedia keeps its default here. Three clips on two files must give two links, one per file,
// and each descriptor keeps the class of its source's own format.
TEST(WriterMedia, ReferencedSourcesAreLinkedNotCopied) {
  FakeMedia media;
  WriterRun run;
  refhost::RunOutcome outcome = run.Run(
      Session({run.Source(1, "a.aif", 1000), run.Source(2, "b.wav", 1000)},
              {AudioTrack("A", 1, {Clip(1, 1, 0, 1000), Clip(2, 2, 1000, 1000), Clip(3, 1, 2000, 1000)})}));
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  EXPECT_TRUE(media.streams.empty());
  EXPECT_EQ(media.links, 2);
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  const Lines lines = run.ListingLines();
  EXPECT_EQ(LinesHolding(lines, "descriptor class=AIFD samplerate=48000/1 length=1000 isOMFI=0").size(), 1u);
  EXPECT_EQ(LinesHolding(lines, "descriptor class=WAVD samplerate=48000/1 length=1000 isOMFI=0").size(), 1u);
}

TEST(WriterMedia, FailedSampleWriteEndsTheExportAndKeepsSources) {
  FakeMedia media;
  media.failWriteAt = 1;
  WriterRun run;
  // Stands for the result of a previous export; the checks below need it unchanged after the
  // failure.
  WriteWholeFile(run.Output(), "earlier export");
  refhost::ExportSessionModel model = Session({run.Source(1, "a.wav", 20000)}, {AudioTrack("A", 1, {Clip(1, 1, 0, 20000)})});
  model.embedMedia = true;
  refhost::RunOutcome outcome = run.Run(model);
  EXPECT_NE(outcome.conversionResult, 0);
  EXPECT_NE(run.LogText().find("*** Fatal Error 84: omfmWriteDataSamples after MYconvWAVtoAIFF CODEC invalid or not loaded"),
            std::string::npos)
      << run.LogText();
  EXPECT_TRUE(run.Logged("Fatal Error!"));
  EXPECT_TRUE(run.Logged("Exiting OMF Export."));
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  EXPECT_EQ(ReadWholeFile(run.Output()), "earlier export");
  // The exact list also shows that no partly written file stays in the folder.
  EXPECT_EQ(run.FolderNames(), (Lines{"a.wav", "out.omf"}));
}

}  // namespace

namespace {

// The media line of the file mob named `name`.
std::string MediaLineOf(const Lines& lines, const std::string& name) {
  bool inMob = false;
  for (const std::string& l : lines) {
    // Each line starting with "mob " sets the flag anew, so a media line counts only under the
    // wanted file mob; the "mobs: " summary does not match the prefix. The closing quote keeps
    // longer names out, as the space after "track=1" does for track 10.
    if (l.rfind("mob ", 0) == 0) inMob = l.find("kind=FILE name=\"" + name + "\"") != std::string::npos;
    if (inMob && l.find("media track=1 ") != std::string::npos) return l.substr(l.find("media track=1 "));
  }
  return {};
}

TEST(WriterMedia, EmbeddedAudioReadsBackAsTheSourcesHold) {
  // The same two sources once referenced and once embedded: the embedded streams hold the
  // samples the referenced files hold.
  std::string referenced[2], embedded[2];
  for (bool embed : {false, true}) {
    // A new run for each pass gives it its own folder, so the embedding pass does not meet the
    // first pass's files.
    WriterRun run;
    refhost::ExportSessionModel model =
        Session({run.Source(1, "a.aif", 10000, 24), run.Source(2, "b.wav", 7000, 24)},
                {AudioTrack("A", 1, {Clip(1, 1, 0, 10000), Clip(2, 2, 10000, 7000)})});
    model.bitDepth = 24;
    model.embedMedia = embed;
    refhost::RunOutcome outcome = run.Run(model);
    ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
    const Lines lines = run.ListingLines();
    EXPECT_EQ(lines.back(), "end errors=0");
    std::string* into = embed ? embedded : referenced;
    into[0] = MediaLineOf(lines, "a.aif");
    into[1] = MediaLineOf(lines, "b.wav");
    if (embed) {
      Lines deleted = outcome.exportFiles->deletedSourceFiles;
      std::sort(deleted.begin(), deleted.end());
      EXPECT_EQ(deleted, (Lines{run.File("a.aif"), run.File("b.wav")}));
    }
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(embedded[i]);
    EXPECT_EQ(ListingField(embedded[i], "present"), "1");
    EXPECT_EQ(ListingField(embedded[i], "codec"), "AIFC");
    EXPECT_EQ(ListingField(embedded[i], "bits"), "24");
    EXPECT_EQ(ListingField(referenced[i], "present"), "0");
    EXPECT_EQ(ListingField(embedded[i], "samples"), i == 0 ? "10000" : "7000");
    // b.wav is little-endian on disk and big-endian once embedded, so equal hashes show that the
    // sample values survived the byte swap.
    EXPECT_EQ(ListingField(embedded[i], "pcm_fnv1a"), ListingField(referenced[i], "pcm_fnv1a"));
    // Without this check, two empty hash fields would pass the comparison above.
    EXPECT_FALSE(ListingField(embedded[i], "pcm_fnv1a").empty());
  }
}

}  // namespace
