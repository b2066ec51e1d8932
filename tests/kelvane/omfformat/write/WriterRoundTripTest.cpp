/*
 * Exports a two-clip session to an OMF file that refers to its source, then feeds that file to the
 * plug-in's own import and compares the track name, clip positions and fades. The export must
 * succeed first, because the import reads what it left at run.Output().
 */
#include <gtest/gtest.h>

#include "WriterFixture.h"
#include "plugin/QuillaneInterface.h"
#include "refhost/ImportObjects.h"

namespace {

// A referenced export read back by the plug-in's own import gives the host the clips it had.
TEST(WriterRoundTrip, ReferencedExportImportsBackThroughThePlugIn) {
  WriterRun run;
  refhost::ClipModel a = Clip(1, 1, 48000, 48000, 2000);
  a.fadeIn = refhost::FadeModel{0, 4800};
  a.fadeOut = refhost::FadeModel{43200, 48000};
  refhost::ClipModel b = Clip(2, 1, 144000, 24000, 10000);
  refhost::RunOutcome exported = run.Run(Session({run.Source(1, "take.wav", 96000)}, {AudioTrack("Vox", 1, {a, b})}));
  ASSERT_EQ(exported.conversionResult, 0) << run.LogText();

  TempDir assets;
  refhost::ImportDocument doc;
  doc.path = run.Output();
  doc.session.assetFolder = assets.path();
  refhost::RunOutcome imported = refhost::RunImportDocument(doc, SessionInterface);
  ASSERT_EQ(imported.conversionResult, 0) << run.LogText();
  const refhost::ImportSessionObject& session = *imported.host->importSession();
  ASSERT_EQ(session.tracks.size(), 1u);
  const refhost::ImportTrackObject& track = *session.tracks[0];
  EXPECT_EQ(track.name.value_or(""), "Vox");
  ASSERT_EQ(track.clips.size(), 2u);
  // Rows hold the in point before the duration, while Clip takes them the other way round: 144000,
  // 24000, 10000 there is 144000, 10000, 24000 here.
  struct Expected {
    std::int64_t start, inPoint, duration;
    bool fades;
  } expected[] = {{48000, 2000, 48000, true}, {144000, 10000, 24000, false}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const refhost::ImportClipObject& clip = *track.clips[i];
    // A value the import left unset reads as -1, which neither row holds, so a missing field fails
    // the test.
    EXPECT_EQ(clip.start.value_or(-1), expected[i].start);
    EXPECT_EQ(clip.inPoint.value_or(-1), expected[i].inPoint);
    EXPECT_EQ(clip.duration.value_or(-1), expected[i].duration);
    EXPECT_EQ(clip.fadeIn != nullptr, expected[i].fades);
    EXPECT_EQ(clip.fadeOut != nullptr, expected[i].fades);
  }
  EXPECT_TRUE(imported.host->AllAuditsClean());
}

}  // namespace
