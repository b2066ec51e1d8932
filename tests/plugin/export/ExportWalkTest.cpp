/*
 * Drives whole sessions through ExportRun and checks what reaches the writer, what the user is
 * told, what is logged and which sources are deleted. A test builds its tracks and clips with the
 * helpers, runs the session, then reads run.description() for the captured events and the outcome
 * for the result, messages and deletions. Settings such as embedded, writerResult or throwCode
 * must be in place before Run, because the capturing writer reads them during it. A result of 0
 * goes with an export that finished, -4 with one that was refused or failed.
 */
#include <gtest/gtest.h>

#include "os/os_services.h"
#include "plugin/export/ExportFixture.h"

namespace {

using refhost::MessageRecord;
using Points = std::vector<std::pair<std::int32_t, float>>;

refhost::TrackModel Track(const std::string& name, std::int32_t channels, std::vector<refhost::ClipModel> clips) {
  refhost::TrackModel t;
  t.name = name;
  t.channelCount = channels;
  for (auto& c : clips) t.clips.emplace_back(std::move(c));
  return t;
}

// A fixed value and keyframes use different scales. Fixed values centre on 0 and become (value +
// 100) / 200, so 60 gives 0.8 and -40 gives 0.3. Keyframe values already lie between 0 and 1 but
// run the other way, so 0.25 comes out as 0.75. Where keys are given, the envelope follows them
// and not the fixed value.
refhost::ComponentModel Panner(std::optional<float> value, std::optional<std::vector<refhost::KeyframeModel>> keys = {}) {
  refhost::ComponentModel p;
  p.componentId = "Soundloom.StereoPanner";
  p.displayName = "StereoPanner";
  p.parameters.push_back({std::string("Pan"), value, keys});
  return p;
}

TEST(ExportWalk, ChannelTracksNamesAndPan) {
  ExportRun run;
  refhost::TrackModel video;
  video.kind = 2;
  video.name = "Picture";
  refhost::TrackModel stereo = Track("Dlg", 2, {Clip(1, 7, 0, 1000)});
  stereo.panner = Panner(60.0f);  // pan 0.8
  // A name with non-ASCII letters, in UTF-8, is replaced by "Audio 3"; the track is third in the
  // session and third among the written ones.
  refhost::TrackModel mono = Track("\xC3\xA9t\xC3\xA9", 1, {Clip(2, 7, 0, 1000)});
  mono.panner = Panner(-40.0f);  // pan 0.3
  refhost::TrackModel wide = Track("Fx", 3, {Clip(3, 7, 0, 1000)});
  refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {});
  // Sets the tracks directly, with the video track first. It yields no written track, so the six
  // below are 2 + 1 + 3 channels.
  spec.tracks = {video, stereo, mono, wide};
  refhost::RunOutcome outcome = run.Run(spec);
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& tracks = run.description().tracks;
  ASSERT_EQ(tracks.size(), 6u);
  std::vector<std::string> names;
  for (const auto& t : tracks) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Dlg_L", "Dlg_R", "Audio 3", "Fx_1", "Fx_2", "Fx_3"}));
  // Stereo pan turns into channel gain: at 0.8 the left side drops to 2 * (1 - 0.8) = 0.4 while
  // the right stays at 1.0.
  EXPECT_NEAR(tracks[0].gain, 0.4, 1e-6);
  EXPECT_NEAR(tracks[1].gain, 1.0, 1e-6);
  ASSERT_EQ(tracks[0].events.size(), 1u);
  EXPECT_NEAR(tracks[0].events[0].channelGain, 0.4f, 1e-6);
  // A constant pan is written as two equal points, at 0 and at the clip's length. The stereo sides
  // sit hard left (0.0) and hard right (1.0), since the pan value already went into the gains.
  EXPECT_EQ(tracks[0].events[0].pan, (Points{{0, 0.0f}, {1000, 0.0f}}));
  EXPECT_EQ(tracks[1].events[0].pan, (Points{{0, 1.0f}, {1000, 1.0f}}));
  EXPECT_EQ(tracks[2].events[0].pan, (Points{{0, 0.3f}, {1000, 0.3f}}));
  // Without a panner no pan points are written at all.
  EXPECT_TRUE(tracks[3].events[0].pan.empty());
  // Events count per written channel, so the stereo clip counts twice and the three-channel clip
  // three times.
  EXPECT_EQ(run.description().eventCount, 6u);
  EXPECT_TRUE(outcome.host->AllAuditsClean());
}

// An event runs from the middle of its fade-in to the middle of its fade-out. For the first clip
// the halves are 500 each, so the edit point is 1000 + 500 = 1500, the source offset 2000 + 500 =
// 2500 and the length 48000 - 500 - 500 = 47000.
TEST(ExportWalk, FadesBecomeRampsAroundEditPoints) {
  ExportRun run;
  refhost::ClipModel a = Clip(1, 7, 1000, 48000, 2000);
  a.fadeIn = refhost::FadeModel{0, 1000};
  a.fadeOut = refhost::FadeModel{47000, 48000};
  refhost::ClipModel odd = Clip(2, 7, 60000, 100, 0);
  odd.fadeIn = refhost::FadeModel{1, 8};  // length 7, starting at sample 1
  refhost::RunOutcome outcome = run.Run(SessionWith({run.WaveSource(7, "a.wav", 60000)}, {Track("T", 1, {a, odd})}));
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& events = run.description().tracks.at(0).events;
  ASSERT_EQ(events.size(), 2u);
  const CapturedEvent& e = events[0];
  EXPECT_EQ(e.rampUp, 1000);
  EXPECT_EQ(e.rampUpHalf, 500);
  EXPECT_EQ(e.rampDown, 1000);
  EXPECT_EQ(e.rampDownHalf, 500);
  EXPECT_EQ(e.editPoint, 1500);
  EXPECT_EQ(e.length, 47000);
  EXPECT_EQ(e.datasetOffset, 2500);
  EXPECT_EQ(e.clipId, 1);
  EXPECT_EQ(e.fileType, 0);
  EXPECT_EQ(e.fileSamples, 60000);
  EXPECT_EQ(e.fullPath, run.File("a.wav"));
  EXPECT_EQ(e.channelFileName, "a.wav");
  EXPECT_EQ(events[1].rampUp, 7);
  // Halves round down: 7 / 2 gives 3.
  EXPECT_EQ(events[1].rampUpHalf, 3);
  EXPECT_EQ(events[1].rampDownHalf, 1);  // a fade-in starting at 1 lengthens the ramp-down half
  EXPECT_EQ(events[1].clipId, 2);
}

TEST(ExportWalk, JoinsAndSourceStartRepairs) {
  ExportRun run;
  refhost::ClipModel first = Clip(1, 7, 0, 1000);
  refhost::ClipModel second = Clip(2, 7, 999, 1000);  // one sample short of the first's end
  refhost::ClipModel early = Clip(3, 7, 5000, 1000, -1);
  refhost::ClipModel bogus = Clip(4, 7, 8000, 1000, -5);
  refhost::RunOutcome outcome =
      run.Run(SessionWith({run.WaveSource(7, "a.wav", 9000)}, {Track("T", 1, {first, second, early, bogus})}));
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& events = run.description().tracks.at(0).events;
  ASSERT_EQ(events.size(), 4u);
  // The second clip starts at 999 although the first ends at 1000; its edit point is moved to
  // 1000, so the two meet exactly.
  EXPECT_EQ(events[1].editPoint, 1000);
  // A source start of -1 is taken up as a ramp-up half of one sample, with nothing logged to check
  // here; -5 goes further and also writes the lines below, which point the user to the clip by
  // start and track.
  EXPECT_EQ(events[2].rampUpHalf, 1);
  EXPECT_EQ(events[3].rampUp, events[3].rampUpHalf);
  for (const char* line : {"Error encountered at time code: ", "eventStartFrame = 8000", "The track name is: ", "T",
                           "audioSourceStartTime=-5",
                           "You should delete the cross fade in the audio editor and re-apply it."})
    EXPECT_TRUE(run.Logged(line)) << line;
}

// Positions past 2^31 and up to 2^32 - 1 samples: the events hold them as unsigned 32-bit values,
// and neither the timing nor the pan envelope nor the bridge's pan pair wraps on the way.
TEST(ExportWalk, PositionsUpTo32BitsUnsigned) {
  // Clip 1 passes 2^31 = 2147483648 after its first 48 samples, and clip 2 ends exactly at 2^32 -
  // 1 = 4294967295. Clip 3 covers the whole range on a track of its own.
  ExportRun run;
  refhost::ClipModel across = Clip(1, 7, 2147483600, 2000);
  across.fadeIn = refhost::FadeModel{0, 300};
  across.fadeOut = refhost::FadeModel{1600, 2000};
  refhost::ClipModel last = Clip(2, 7, 4294967195, 100);
  last.fadeIn = refhost::FadeModel{0, 20};
  last.fadeOut = refhost::FadeModel{80, 100};
  refhost::TrackModel automated = Track("A", 1, {across, last});
  // The keyframes sit on the start of the first clip and the end of the last, so the outer pan
  // points must hit 0.75 and 0.25 exactly; a wrapped position would give other values.
  automated.panner = Panner(0.0f, std::vector<refhost::KeyframeModel>{{0.25f, 2147483600}, {0.75f, 4294967295}});
  refhost::ClipModel whole = Clip(3, 7, 0, 4294967295);
  whole.fadeIn = refhost::FadeModel{0, 2147483648};
  whole.fadeOut = refhost::FadeModel{2147483648, 4294967295};
  refhost::TrackModel plain = Track("B", 1, {whole});
  plain.panner = Panner(0.0f);
  // The source has only 2000 frames, far fewer than clip 3 asks for. That does not stop the
  // export, so no huge file is needed.
  refhost::RunOutcome outcome = run.Run(SessionWith({run.WaveSource(7, "a.wav", 2000)}, {automated, plain}));
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& tracks = run.description().tracks;
  ASSERT_EQ(tracks.size(), 2u);
  ASSERT_EQ(tracks[0].events.size(), 2u);
  const CapturedEvent& a = tracks[0].events[0];
  // The fields are signed 32-bit but hold unsigned positions, so they are cast back before the
  // comparison. Here 2147483600 + 150, half of the fade-in, gives 2147483750.
  EXPECT_EQ(static_cast<std::uint32_t>(a.editPoint), 2147483750u);
  EXPECT_EQ(a.length, 1650);
  EXPECT_EQ(a.pan.front(), (std::pair<std::int32_t, float>{0, 0.75f}));
  EXPECT_EQ(a.pan.back().first, 2000);
  const CapturedEvent& b = tracks[0].events[1];
  EXPECT_EQ(static_cast<std::uint32_t>(b.editPoint), 4294967205u);
  // Both fades are 20 long, so 100 - 10 - 10 remain.
  EXPECT_EQ(b.length, 80);
  EXPECT_EQ(b.pan.back(), (std::pair<std::int32_t, float>{100, 0.25f}));
  ASSERT_EQ(tracks[1].events.size(), 1u);
  const CapturedEvent& w = tracks[1].events[0];
  EXPECT_EQ(static_cast<std::uint32_t>(w.rampUp), 2147483648u);
  // The fades are 2147483648 and 2147483647 long, with halves of 1073741824 and 1073741823. Taken
  // from 4294967295 they leave 2147483648, a length that itself needs the unsigned reading.
  EXPECT_EQ(static_cast<std::uint32_t>(w.length), 2147483648u);
  ASSERT_EQ(w.pan.size(), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(w.pan.back().first), 4294967295u);  // the clip's whole length
}

// A stereo track's channels are placed by their sides alone: its pan automation is left out of
// the file, and the user hears of it once per track. Other tracks keep theirs, unreported.
TEST(ExportWalk, StereoPanAutomationLeftOutIsReportedOncePerTrack) {
  const std::vector<refhost::KeyframeModel> curve{{0.2f, 0}, {0.8f, 4000}};
  struct Case {
    const char* name;
    std::int32_t channels;
    bool automated;
    bool warned;
  } cases[] = {{"stereo, automated", 2, true, true},
               {"stereo, fixed pan", 2, false, false},
               {"mono, automated", 1, true, false},
               {"six channels, automated", 6, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRun run;
    // Two clips on the track, so a warning given per clip would show up twice.
    refhost::TrackModel track = Track("Strings", c.channels, {Clip(1, 7, 0, 1000), Clip(2, 7, 2000, 1000)});
    track.panner = c.automated ? Panner(0.0f, curve) : Panner(20.0f);
    refhost::RunOutcome outcome = run.Run(SessionWith({run.WaveSource(7, "a.wav", 4000)}, {track}));
    ASSERT_EQ(outcome.conversionResult, 0);
    const std::string text =
        "The pan automation of the stereo track \"Strings\" is not written to the OMF file: its channels stay hard "
        "left and right.";
    // Stays empty for the cases without a warning, so an unexpected message of another kind fails
    // them too.
    std::vector<MessageRecord> expected;
    if (c.warned) expected.push_back({"AddWarningText", 0, text});
    EXPECT_EQ(ExportRun::Messages(outcome), expected);
    EXPECT_EQ(run.Logged(text), c.warned);
  }
}

TEST(ExportWalk, ClipGainAndEnvelopes) {
  ExportRun run;
  refhost::ClipModel loud = Clip(1, 7, 0, 1000, 500);
  refhost::ComponentModel gain;
  // Gain keyframes count in source samples: with an in point of 500, the one at 600 lands at 100
  // in the clip. The pan keyframes further down count in session time instead.
  gain.parameters.push_back({std::string("volume"), 0.0f,
                             std::vector<refhost::KeyframeModel>{{-20.0f, 400}, {0.0f, 600}, {20.0f, 700}, {0.0f, 2000}}});
  gain.parameters.push_back({std::string("static gain"), 5.0f, std::nullopt});
  loud.gainComponent = gain;
  refhost::ClipModel plain = Clip(2, 7, 2000, 1000);
  refhost::TrackModel track = Track("T", 1, {loud, plain});
  track.panner = Panner(0.0f, std::vector<refhost::KeyframeModel>{{0.25f, 100}, {0.5f, 2500}, {0.9f, 9000}});
  refhost::RunOutcome outcome = run.Run(SessionWith({run.WaveSource(7, "a.wav", 5000)}, {track}));
  ASSERT_EQ(outcome.conversionResult, 0);
  const auto& events = run.description().tracks.at(0).events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FLOAT_EQ(events[0].clipGain, 3.999f);  // static gain 5.0 lowered
  EXPECT_FLOAT_EQ(events[1].clipGain, 1.0f);    // the next clip has no gain component
  ASSERT_EQ(events[0].gain.size(), 4u);
  EXPECT_EQ(events[0].gain[0].first, 0);
  // The keyframe at 400 lies before the in point and the envelope starts at 0 instead. Its level
  // there is 1.0, neither the 0.1 of -20 dB nor a value in between.
  EXPECT_NEAR(events[0].gain[0].second, 1.0f, 1e-6);
  EXPECT_EQ(events[0].gain[1].first, 100);
  EXPECT_FLOAT_EQ(events[0].gain[2].second, 3.999f);  // +20 dB is 10.0, clamped
  EXPECT_EQ(events[0].gain[3].first, 999);            // beyond the clip: fade-out start - 1
  EXPECT_TRUE(events[1].gain.empty());
  EXPECT_TRUE(run.Logged("      Keyframe value exceeds 3.999 so it will be clamped to 3.999."));
  // Each clip takes its own stretch of the pan curve: the keyframes on it and the curve's value
  // at its start and end; no constant pan follows the automation.
  ASSERT_EQ(events[0].pan.size(), 3u);
  // Before the first keyframe, at 100, the curve holds its value, so the clip starts at 1 - 0.25 =
  // 0.75.
  EXPECT_EQ(events[0].pan[0], (std::pair<std::int32_t, float>{0, 0.75f}));
  EXPECT_EQ(events[0].pan[1], (std::pair<std::int32_t, float>{100, 0.75f}));
  EXPECT_EQ(events[0].pan[2].first, 1000);
  // Linear between the keyframes at 100 and 2500: 900 of 2400 samples in, the curve is at 0.34375,
  // which is written as 0.65625.
  EXPECT_NEAR(events[0].pan[2].second, 1.0f - (0.25f + 0.25f * 900.0f / 2400.0f), 1e-6);
  ASSERT_EQ(events[1].pan.size(), 3u);
  EXPECT_EQ(events[1].pan[0].first, 0);
  EXPECT_NEAR(events[1].pan[0].second, 1.0f - (0.25f + 0.25f * 1900.0f / 2400.0f), 1e-6);
  // The keyframe at 2500 is 500 samples into the clip that starts at 2000.
  EXPECT_EQ(events[1].pan[1], (std::pair<std::int32_t, float>{500, 0.5f}));
  EXPECT_EQ(events[1].pan[2].first, 1000);
  EXPECT_NEAR(events[1].pan[2].second, 1.0f - (0.5f + 0.4f * 500.0f / 6500.0f), 1e-6);
}

TEST(ExportWalk, FatalClipsStopTheExport) {
  {
    // File id -2 has a message of its own that names the clip and the track; the ids in the loop
    // below get error 3008, with the id and clip name in the log.
    ExportRun run;
    refhost::RunOutcome outcome =
        run.Run(SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("Dlg", 1, {Clip(1, -2, 0, 100)})}));
    EXPECT_EQ(outcome.conversionResult, -4);
    EXPECT_EQ(ExportRun::Messages(outcome),
              (std::vector<MessageRecord>{{"AddWarning", 3509, std::nullopt},
                                          {"AddWarningText", 0, "The Clip Name is:"},
                                          {"AddWarningText", 0, "clip 1"},
                                          {"AddWarningText", 0, "The Track Name is:"},
                                          {"AddWarningText", 0, "Dlg"},
                                          {"AddWarningText", 0, "This is a fatal error."}}));
    // The export stops before the writer is called, so no description was captured.
    EXPECT_FALSE(run.description().written);
    EXPECT_TRUE(outcome.host->AllAuditsClean());
  }
  for (std::int32_t fileId : {-1, 9}) {  // no scanned file has it: refused, not taken from the first file
    ExportRun run;
    refhost::RunOutcome outcome =
        run.Run(SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("Dlg", 1, {Clip(1, fileId, 0, 100)})}));
    EXPECT_EQ(outcome.conversionResult, -4);
    EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddError", 3008, std::nullopt}}));
    EXPECT_TRUE(run.Logged("Invalid FileID=" + std::to_string(fileId) + " in sequence clipName=clip 1"));
  }
  {
    ExportRun run;
    refhost::RunOutcome outcome =
        run.Run(SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("Wide", 17, {Clip(1, 7, 0, 100)})}));
    EXPECT_EQ(outcome.conversionResult, -4);
    EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarning", 3500, std::nullopt}}));
    EXPECT_TRUE(run.Logged("Track Wide has 17 channels; at most 16 are supported."));
  }
  {
    ExportRun run;  // a position the 32-bit description cannot hold
    // 2^33 cut to 32 bits is 0, so without a range check the clip would quietly land at the
    // session's start.
    refhost::RunOutcome outcome = run.Run(
        SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("T", 1, {Clip(1, 7, std::int64_t{1} << 33, 100)})}));
    EXPECT_EQ(outcome.conversionResult, -4);
    EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarning", 3500, std::nullopt}}));
    EXPECT_FALSE(run.description().written);
  }
}

// A clip two samples longer than its file brings both warnings, in this order, and still ends with
// result 0.
TEST(ExportWalk, LongClipWarnsAndGoesOn) {
  ExportRun run;
  refhost::RunOutcome outcome =
      run.Run(SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("T", 1, {Clip(1, 7, 0, 1002)})}));
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarning", 3507, std::nullopt},
                                                                       {"AddWarning", 3510, std::nullopt}}));
  EXPECT_TRUE(run.Logged("ERROR: Clip length=1002 is longer than file length=1000"));
}

TEST(ExportWalk, EmbeddingDeletesOnlyTheSourcesTheFileHolds) {
  // With result 7 the writer still reports a.wav as embedded, so the second round shows that a
  // failed write deletes nothing whatever was reported.
  for (int writerResult : {0, 7}) {
    ExportRun run;
    refhost::ExportSessionModel spec =
        SessionWith({run.WaveSource(7, "a.wav", 1000), run.WaveSource(8, "b.wav", 1000)},
                    {Track("T", 1, {Clip(1, 7, 0, 100), Clip(2, 8, 100, 100)})});
    spec.embedMedia = true;
    run.writerResult = writerResult;
    // b.wav is left out of the report, so it must be kept, and the user is told which file and
    // why.
    run.embedded = {run.File("a.wav")};
    refhost::RunOutcome outcome = run.Run(spec);
    if (writerResult == 0) {
      EXPECT_EQ(outcome.conversionResult, 0);
      EXPECT_EQ(outcome.exportFiles->deletedSourceFiles, (std::vector<std::string>{run.File("a.wav")}));
      const std::string kept = "Source files kept because the OMF file does not hold all of their audio: " + run.File("b.wav") +
                               " (frames that its header declares are missing)";
      EXPECT_TRUE(run.Logged(kept));
      EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarningText", 0, kept}}));
    } else {
      EXPECT_EQ(outcome.conversionResult, -4);
      EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
      EXPECT_TRUE(run.Logged("There was a failure indicated in the export!\n"));
    }
  }
}

// The write succeeded, but another program's file stands at the target before the deletion.
TEST(ExportWalk, EmbeddingKeepsTheSourcesWhenAnotherFileTookTheTargetsPlace) {
  ExportRun run;
  refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("T", 1, {Clip(1, 7, 0, 100)})});
  spec.embedMedia = true;
  run.embedded = {run.File("a.wav")};
  // The fixture stamps its own output before the swap, so the stamp and the file at the target no
  // longer agree. The result stays 0: only the deletion is called off.
  run.replaceOutput = true;
  refhost::RunOutcome outcome = run.Run(spec);
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  const std::string kept = "Source files kept because the file at \"" + run.File("out.omf") +
                           "\" is not the one this export wrote: " + run.File("a.wav");
  EXPECT_EQ(ExportRun::Messages(outcome), (std::vector<MessageRecord>{{"AddWarningText", 0, kept}}));
}

// Something that is no lock file stands where the target's lock goes: the write goes on, but
// nothing keeps another export from the target, so no source is deleted.
TEST(ExportWalk, EmbeddingKeepsTheSourcesWhenTheTargetCannotBeLocked) {
  ExportRun run;
  // Must stand there before Run, at the lock path of the same "out.omf" that the fixture exports
  // to.
  ASSERT_TRUE(os::MakeDirectory(os::TargetLockPath(run.File("out.omf"))));
  refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("T", 1, {Clip(1, 7, 0, 100)})});
  spec.embedMedia = true;
  run.embedded = {run.File("a.wav")};
  refhost::RunOutcome outcome = run.Run(spec);
  EXPECT_EQ(outcome.conversionResult, 0);
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  EXPECT_EQ(ExportRun::Messages(outcome),
            (std::vector<MessageRecord>{{"AddWarningText", 0,
                                         "Source files kept because the OMF file could not be locked against other "
                                         "exports: " + run.File("a.wav")}}));
}

TEST(ExportWalk, ToolkitErrorDuringTheWriteFailsTheExport) {
  ExportRun run;
  // The code is thrown after the sources were reported as embedded, so it checks that such a
  // report alone deletes nothing.
  run.throwCode = 24;
  refhost::ExportSessionModel spec = SessionWith({run.WaveSource(7, "a.wav", 1000)}, {Track("T", 1, {Clip(1, 7, 0, 100)})});
  spec.embedMedia = true;
  run.embedded = {run.File("a.wav")};
  refhost::RunOutcome outcome = run.Run(spec);
  EXPECT_EQ(outcome.conversionResult, -4);
  EXPECT_TRUE(run.Logged("OMF_FAILURE 24 (clip 0)\n"));
  EXPECT_TRUE(outcome.exportFiles->deletedSourceFiles.empty());
  // The audits must hold after a throw as well, just as after a normal run.
  EXPECT_TRUE(outcome.host->AllAuditsClean());
}

}  // namespace
