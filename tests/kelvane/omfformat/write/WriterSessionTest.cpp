#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "WriterFixture.h"

namespace {

using Lines = std::vector<std::string>;


// The component lines (those starting with "@") directly in a track's sequence.
Lines Components(const Lines& lines, const std::string& trackLine) {
  Lines found;
  for (const std::string& l : ListingBlock(lines, trackLine))
    if (l.rfind("      @", 0) == 0) found.push_back(l.substr(6, l.find(" datakind") - 6));
  return found;
}


TEST(WriterSession, MonoAndStereoTracksReferenced) {
  WriterRun run;
  refhost::ExportSessionModel model =
      Session({run.Source(1, "kick.wav", 96000), run.Source(2, "pad.aif", 96000, 16, 2)},
              {AudioTrack("Track 3", 1, {Clip(1, 1, 0, 48000), Clip(2, 1, 96000, 48000, 1000)}),
               AudioTrack("Pad", 2, {Clip(3, 2, 48000, 96000)})});
  model.startOffset = 480000;  // ten seconds
  refhost::RunOutcome outcome = run.Run(model);
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  EXPECT_TRUE(outcome.exportFiles && outcome.exportFiles->omfWritten);
  const Lines lines = run.ListingLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
  EXPECT_EQ(lines.back(), "end errors=0");
  EXPECT_EQ(LinesHolding(lines, "ident 1 ").at(0),
            "ident 1 company=\"Velmora Products LLC.\" product=\"Ostrand Soundloom Quillane OMF Converter\" "
            "version=0.0.100.0/2 platform=\"Pc\" productID=551 byteorder=II");
  EXPECT_EQ(LinesHolding(lines, "mobs: ").at(0), "mobs: total=6 comp=1 master=3 file=2 tape=0 film=0 other=0 primary=4");
  EXPECT_EQ(LinesHolding(lines, "kind=COMP").at(0), "mob M1 kind=COMP name=\"Mix\" primary=1 slots=4 tracks=4");
  // 144000 samples of material at 25 frames per second; the start offset is the timecode start.
  EXPECT_EQ(LinesHolding(lines, "TCCP").at(0), "    TCCP len=75 start=250 drop=0 fps=25");
  // Tracks in order from ID 2, numbered from the name when it is "Track n".
  EXPECT_EQ(LinesHolding(lines, "datakind=omfi:data:Sound editrate=48000/1 origin=0 length=144000"),
            (Lines{"  track 2 name=\"Track 3\" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=144000 phys=3",
                   "  track 3 name=\"Pad_L\" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=144000 phys=2",
                   "  track 4 name=\"Pad_R\" datakind=omfi:data:Sound editrate=48000/1 origin=0 length=144000 phys=3"}));
  EXPECT_EQ(Components(lines, "name=\"Track 3\""),
            (Lines{"@0 NEST len=48000", "@48000 FILL len=48000", "@96000 NEST len=48000"}));
  EXPECT_EQ(Components(lines, "name=\"Pad_L\""), (Lines{"@0 FILL len=48000", "@48000 NEST len=96000"}));
  // One file mob per source, described by its own codec; the second clip of kick.wav has a
  // master mob of its own on the same file mob, starting 1000 samples in.
  EXPECT_EQ(LinesHolding(lines, "descriptor class=WAVD").size(), 1u);
  EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"kick.wav\"").size(), 1u);
  EXPECT_EQ(LinesHolding(lines, "media track=1 present=0 codec=WAVE rate=48000/1 bits=16 channels=1 samples=96000").size(), 1u);
  // The stereo file is described whole, and each channel track plays its own channel of it.
  EXPECT_EQ(LinesHolding(lines, "locator class=MACL path=\"pad.aif\"").size(), 1u);
  EXPECT_EQ(LinesHolding(lines, "codec=AIFC rate=48000/1 bits=16 channels=2 samples=96000").size(), 2u);  // one per channel track
  const std::string padRef = LinesHolding(ListingBlock(lines, "name=\"Pad_L\""), "SCLP").at(0);
  EXPECT_NE(padRef.find(" track=1 "), std::string::npos) << padRef;
  std::string padRight = padRef;
  padRight.replace(padRight.find(" track=1 "), 9, " track=2 ");
  EXPECT_EQ(LinesHolding(ListingBlock(lines, "name=\"Pad_R\""), "SCLP").at(0), padRight);
  EXPECT_EQ(ListingBlock(lines, "name=\"clip 1\"").at(2), ListingBlock(lines, "name=\"clip 2\"").at(2));
  EXPECT_EQ(LinesHolding(ListingBlock(lines, "name=\"Track 3\""), "SCLP").at(1),
            "        slot 1: SCLP len=48000 datakind=omfi:data:Sound ref=M3 track=1 start=1000");
  EXPECT_TRUE(run.Logged("Exiting OMF Export."));
  EXPECT_TRUE(outcome.host->AllAuditsClean());
  // Every channel finds its file: nothing is reported missing, and no placeholder is left behind.
  EXPECT_EQ(run.LogText().find("Failure opening file:"), std::string::npos);
  EXPECT_TRUE(outcome.host->context().messages().empty());
  EXPECT_EQ(run.FolderNames(), (Lines{"kick.wav", "out.omf", "pad.aif"}));
}

TEST(WriterSession, DropFrameTimecodeAndShortSourceMedia) {
  WriterRun run;
  // The clip wants 10 samples more than its source holds: reported with its cut-in (30 frames
  // of 29.97 drop-frame), and still laid.
  refhost::ExportSessionModel model =
      Session({run.Source(1, "short.wav", 9990)}, {AudioTrack("A", 1, {Clip(1, 1, 48048, 10000)})});
  model.timeFormat.frameRate = 30;
  model.timeFormat.ntsc = true;
  model.timeFormat.dropFrame = true;
  refhost::RunOutcome outcome = run.Run(model);
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  const Lines lines = run.ListingLines();
  EXPECT_EQ(LinesHolding(lines, "TCCP").at(0), "    TCCP len=36 start=0 drop=1 fps=30");
  EXPECT_EQ(LinesHolding(lines, "editrate=30000/1001").size(), 1u);
  EXPECT_EQ(Components(lines, "name=\"A\""), (Lines{"@0 FILL len=48048", "@48048 NEST len=10000"}));
  for (const char* line : {"That means we need 10000 samples in the source file.", "The media length is 9990 samples.",
                           "00;00;01;00"})
    EXPECT_TRUE(run.Logged(line)) << line;
}

TEST(WriterSession, FadesDissolvesAndOverlaps) {
  WriterRun run;
  refhost::ClipModel a = Clip(1, 1, 48000, 48000);
  a.fadeIn = refhost::FadeModel{0, 1000};
  a.fadeOut = refhost::FadeModel{47000, 48000};
  refhost::ClipModel b = Clip(2, 1, 95000, 48000);  // cross-fades with a over 1000 samples
  b.fadeIn = refhost::FadeModel{0, 1000};
  refhost::ClipModel c = Clip(3, 1, 138000, 10000);  // overlaps b by 5000 samples, no fades
  refhost::ClipModel short_ = Clip(4, 1, 0, 20000);
  short_.fadeOut = refhost::FadeModel{19100, 20000};  // 900 samples: below half a frame, still a dissolve
  refhost::TrackModel fades = AudioTrack("Fades", 3, {a, b, c});
  refhost::TrackModel next = AudioTrack("Next", 3, {short_});
  refhost::RunOutcome outcome = run.Run(Session({run.Source(1, "kick.wav", 96000)}, {fades, next}));
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  const Lines lines = run.ListingLines();
  // No pan and unity gains: clips with a fade-in go in bare after their dissolve (a clip's length
  // takes in its fades; a transition overlaps its neighbours).
  EXPECT_EQ(Components(lines, "name=\"Fades_2\""),
            (Lines{"@0 FILL len=49000", "@48000 TRAN len=1000", "@49000 SCLP len=48000", "@95000 TRAN len=1000",
                   "@96000 SCLP len=48000", "@143000 FILL len=5000"}));
  EXPECT_EQ(LinesHolding(ListingBlock(lines, "name=\"Fades_2\""), "TRAN len=1000").size(), 2u);
  EXPECT_EQ(LinesHolding(lines, "TRAN len=1000 datakind=omfi:data:Sound cut=500").size(), 6u);
  EXPECT_EQ(LinesHolding(lines, "effect=omfi:effect:SimpleMonoAudioDissolve").size(), 9u);
  // The overlapping clip went (in a gain nest, as every clip without a fade-in) to a track of its own, right after its track's ID.
  EXPECT_EQ(LinesHolding(lines, "name=\"Fades_1_Overlap\"").at(0).substr(0, 10), "  track 3 ");
  EXPECT_EQ(Components(lines, "name=\"Fades_1_Overlap\""), (Lines{"@0 FILL len=138000", "@138000 NEST len=10000"}));
  EXPECT_EQ(LinesHolding(lines, "name=\"Fades_2\"").at(0).substr(0, 10), "  track 4 ");
  EXPECT_EQ(Components(lines, "name=\"Next_2\""),
            (Lines{"@0 NEST len=20000", "@19100 TRAN len=900", "@20000 FILL len=128900"}));
  EXPECT_THAT(FileMobsShortOfChannelTracks(lines), testing::IsEmpty());
  EXPECT_EQ(lines.back(), "end errors=0");
}

}  // namespace

namespace {

refhost::ComponentModel Panner(float value) {
  refhost::ComponentModel p;
  p.componentId = "Soundloom.StereoPanner";
  p.displayName = "StereoPanner";
  p.parameters.push_back({std::string("Pan"), value, std::nullopt});
  return p;
}

TEST(WriterSession, GainLevelsEnvelopesAndPan) {
  WriterRun run;
  refhost::ClipModel loud = Clip(1, 1, 0, 96000);
  refhost::ComponentModel gain;
  gain.parameters.push_back({std::string("volume"), 0.0f,
                             std::vector<refhost::KeyframeModel>{{0.0f, 0}, {-6.0206f, 48000}, {0.0f, 96000}}});
  loud.gainComponent = gain;
  refhost::TrackModel dialog = AudioTrack("Dlg", 2, {loud});
  dialog.panner = Panner(60.0f);
  refhost::RunOutcome outcome = run.Run(Session({run.Source(1, "dlg.wav", 96000, 16, 2)}, {dialog}));
  ASSERT_EQ(outcome.conversionResult, 0) << run.LogText();
  const Lines lines = run.ListingLines();
  for (const char* channel : {"name=\"Dlg_L\"", "name=\"Dlg_R\""}) {
    const Lines track = ListingBlock(lines, channel);
    // The envelope: its first point at 0, the points within the clip, and the closing point.
    const Lines envelope = ListingBlock(track, "arg 2: VVAL len=96000 datakind=omfi:data:Rational interp=linear points=4");
    ASSERT_EQ(envelope.size(), 5u) << channel;
    const char* points[] = {"time=0/96000 hint=0 datakind=omfi:data:Rational value=536870912/536870912",
                            "time=48000/96000 hint=0 datakind=omfi:data:Rational value=268435456/536870912",
                            "time=96000/96000 hint=0 datakind=omfi:data:Rational value=536870912/536870912",
                            "time=96000/96000 hint=0 datakind=omfi:data:Rational value=536870912/536870912"};
    for (int i = 0; i < 4; ++i) EXPECT_NE(envelope[i + 1].find(points[i]), std::string::npos) << envelope[i + 1];
    // The pan effect is the gain effect's second input; its points start at 0.
    EXPECT_EQ(LinesHolding(track, "effect=omfi:effect:MonoAudioPan").size(), 1u);
    EXPECT_EQ(LinesHolding(track, "points=2").size(), 1u);
  }
  const Lines left = ListingBlock(lines, "name=\"Dlg_L\""), right = ListingBlock(lines, "name=\"Dlg_R\"");
  EXPECT_EQ(LinesHolding(left, "CVAL len=96000 datakind=omfi:data:Rational value=0/32768").size(), 1u);
  EXPECT_EQ(LinesHolding(right, "CVAL len=96000 datakind=omfi:data:Rational value=32768/32768").size(), 1u);
  // Balance 0.8 leaves the right channel at unity and takes the left one to 0.4.
  EXPECT_EQ(LinesHolding(right, "arg 1: CVAL len=96000 datakind=omfi:data:Rational value=536870912/536870912").size(), 1u);
  const std::string level = LinesHolding(left, "arg 1: CVAL len=96000 datakind=omfi:data:Rational value=").back();
  const double numerator = std::stod(level.substr(level.find("value=") + 6));
  EXPECT_NEAR(numerator / 536870912.0, 0.4, 1e-6);
}

}  // namespace
