// The format object's ownership of the toolkit session, the one path of toolkit failures, and
// the small helpers the readers share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ImportFixture.h"
#include "Kelvane/OmfDllProgressDlg.h"
#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfformat/read/OMFComposition.h"
#include "Kelvane/omfformat/read/OMFSourceClip.h"
#include "Kelvane/omfformat/read/OMFTrackWalk.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// is found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Stands in for the progress dialog and copies each warning text, so a test can compare the list
// after the raise is over.
class WarningRecorder : public CProgressDlg {
 public:
  void AddToWarning(const char* text, int code, omfErr_t error) override {
    warnings.push_back(text);
    (void)code;
    (void)error;
  }
  std::vector<std::string> warnings;
};

TEST(FormatObject, EachConversionBeginsAndEndsItsOwnToolkitSession) {
  LogCapture log;
  {
    COMFFormat first;
    EXPECT_EQ(LiveFormatCount(), 1u);
    EXPECT_NE(omfsActiveSession, nullptr);
    {
      // The live count goes to 2 but no second session begins. The session ends with the last live
      // format, so the three objects of this test log two begins and two ends.
      COMFFormat nested;  // shares the session
      EXPECT_EQ(LiveFormatCount(), 2u);
    }
    EXPECT_NE(omfsActiveSession, nullptr);
  }
  EXPECT_EQ(omfsActiveSession, nullptr);
  { COMFFormat second; }
  EXPECT_EQ(LiveFormatCount(), 0u);
  EXPECT_EQ(Count(log.LogText(), "Begin Quillane"), 2);
  EXPECT_EQ(Count(log.LogText(), "End Quillane"), 2);
}

TEST(FormatObject, AnAbortedConversionDropsTheSessionAndTheNextStartsAfresh) {
  LogCapture log;
  ToolkitSession* dropped = nullptr;
  {
    COMFFormat aborted;
    // An aborted format still logs its end and clears the active session, but does not stop the
    // session itself. The address is kept in dropped so that the session can be stopped at the
    // end.
    aborted.SetAborted(1);
    EXPECT_EQ(aborted.IsAborted(), 1u);
    dropped = omfsActiveSession;
  }
  EXPECT_EQ(omfsActiveSession, nullptr);
  EXPECT_EQ(Count(log.LogText(), "End Quillane"), 1);
  {
    COMFFormat next;
    EXPECT_NE(omfsActiveSession, nullptr);
    // The dropped session still holds its memory, so a new one cannot land on the same address and
    // comparing the pointers is meaningful.
    EXPECT_NE(omfsActiveSession, dropped);
  }
  // The dropped session is the toolkit's to forget; the test gives its memory back.
  omfsActiveSession = dropped;
  // The stop call takes no argument and works on the active session, which is why the pointer is
  // put back first. The inner format must be gone by then, or its own session would be
  // overwritten.
  EXPECT_EQ(omfsSessionStop(), 0);
}

TEST(FormatObject, RaiseLogsWarnsUnlessQuietAndThrowsTheCode) {
  struct Case {
    omfErr_t code;
    const char* text;
    bool warns;
  };
  // Codes 150 and 116 are logged and thrown but raise no warning. Codes without a text of their
  // own, below or above the known range, share one message and are still thrown unchanged.
  const Case cases[] = {{150, "OMFI_ERR: No More Objects", false},
                        {116, "OMFI_ERR: Null Object not allowed", false},
                        {20, "OMFI_ERR: Bad File Handle", true},
                        {-5, "OMFI_ERR: Unknown error code", true},
                        {300, "OMFI_ERR: Unknown error code", true}};
  LogCapture log;
  // Has to be constructed before the progress is set, because constructing a format clears the
  // raise progress.
  COMFFormat format;
  WarningRecorder progress;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    progress.warnings.clear();
    SetRaiseProgress(&progress);
    int thrown = 0;
    try {
      // The code arrives as a plain int, and a catch clause does not convert between number types,
      // so handlers have to catch int.
      RaiseOmfError(c.code);
    } catch (int code) {
      thrown = code;
    }
    EXPECT_EQ(thrown, c.code);
    EXPECT_NE(log.LogText().find(c.text), std::string::npos);
    EXPECT_EQ(progress.warnings, c.warns ? std::vector<std::string>{c.text} : std::vector<std::string>{});
  }
  // The recorder is a local, so the global pointer is cleared before it goes out of scope.
  SetRaiseProgress(nullptr);
}

// A new conversion must never warn through the progress object of the previous one, which its
// driver has deleted by then.
TEST(FormatObject, NoConversionWarnsThroughAnEarlierConversionsProgress) {
  LogCapture log;
  auto* progress = new WarningRecorder();
  {
    COMFFormat format;
    // The format does not own its progress object: the test deletes it after the format has been
    // destroyed, as a driver would.
    format.m_pProgress = progress;
    SetRaiseProgress(progress);
  }
  EXPECT_EQ(GetRaiseProgress(), nullptr);
  delete progress;
  SetRaiseProgress(reinterpret_cast<CProgressDlg*>(0x1));  // a stale pointer left by some other path
  COMFFormat next;
  EXPECT_EQ(GetRaiseProgress(), nullptr);
  // Code 20 is one that warns, so a pointer left at 0x1 would be called through here; the
  // constructor of next must have cleared it.
  EXPECT_THROW(RaiseOmfError(20), int);
}

TEST(FormatObject, OpenAndImportKeepTheFileOpenOnlyBetweenThem) {
  if (!SamplesPresent()) GTEST_SKIP() << "samples absent";
  LogCapture log;
  COMFFormat format;
  ASSERT_EQ(format.OpenForImport(SampleFile("Simple2x.omf").c_str()), 0);
  EXPECT_NE(format.m_pPrivate->m_hFile, nullptr);
  CKVFormat destination;
  // Import closes the file itself, so the handle is null again afterwards while the format object
  // is still alive.
  EXPECT_TRUE(format.Import("", "/a/", &destination, "/o/", "/a/"));
  EXPECT_EQ(format.m_pPrivate->m_hFile, nullptr);
  EXPECT_NE(log.LogText().find("OMFI File Revision: 2.0"), std::string::npos);
  // The picture-only composition gives an empty track list.
  ASSERT_NE(destination.m_pTrackLists, nullptr);
  EXPECT_EQ(destination.m_pTrackLists->count, 1u);
}

TEST(Helpers, SwapSampleBytesExchangesWholeSamplesOnly) {
  struct Case {
    std::int16_t bits;
    std::vector<std::uint8_t> in, out;
  };
  // The sample width is the bit count rounded up to bytes, so 12 bits swap as 2 and 20 bits as 3.
  // Bytes after the last whole sample stay put: with 16 bits, the fifth byte keeps its 4.
  const Case cases[] = {{16, {0, 1, 2, 3, 4}, {1, 0, 3, 2, 4}},
                        {24, {0, 1, 2, 3, 4, 5, 6}, {2, 1, 0, 5, 4, 3, 6}},
                        {12, {0, 1, 2}, {1, 0, 2}},
                        {20, {0, 1, 2, 3}, {2, 1, 0, 3}},
                        {32, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 0, 7, 6, 5, 4, 8}},
                        {8, {0, 1, 2}, {0, 1, 2}}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer = c.in;
    SwapSampleBytes(buffer.data(), static_cast<std::uint32_t>(buffer.size()), c.bits);
    EXPECT_EQ(buffer, c.out) << c.bits;
  }
}

TEST(Helpers, EditRateToTimecodeFps) {
  struct Case {
    Rational rate;
    std::int32_t fps;
  };
  // Fractional rates go to the nearest nominal count, 2997/100 to 30 and 24000/1001 to 24. A
  // result of 0 means no timecode rate, as for 50, 60 and a zero denominator.
  for (const Case& c : {Case{{25, 1}, 25}, Case{{2997, 100}, 30}, Case{{30000, 1001}, 30}, Case{{24000, 1001}, 24},
                        Case{{50, 1}, 0}, Case{{60, 1}, 0}, Case{{30, 0}, 0}})
    EXPECT_EQ(EditRateToTimecodeFps(c.rate), c.fps) << c.rate.numerator << "/" << c.rate.denominator;
}

TEST(Helpers, NamesAreMadeSafeForFilesAndTracks) {
  struct Case {
    const char* in;
    const char* safe;
  };
  // Spaces at either end become x one for one, while inner spaces stay. Replacement goes byte by
  // byte, so a two-byte UTF-8 letter turns into two underscores.
  for (const Case& c : {Case{"", "x"}, Case{"  Take 1  ", "xxTake 1xx"}, Case{"a/b:c", "a_b_c"}, Case{"   ", "xxx"},
                        Case{"\xC3\xA9t\xC3\xA9", "__t__"}}) {
    // The name is changed in place and an empty one grows to "x", so the buffer needs room beyond
    // the text.
    char buffer[257] = {};
    std::strcpy(buffer, c.in);
    MakeSafeFileName(buffer);
    EXPECT_STREQ(buffer, c.safe) << c.in;
  }
  EXPECT_EQ(CleanTrackName(" Dialog: A "), "xDialog_ Ax");
  EXPECT_EQ(IsValidFileNameChar('a'), 1);
  EXPECT_EQ(IsValidFileNameChar(' '), 1);
  EXPECT_EQ(IsValidFileNameChar(':'), 0);
  EXPECT_EQ(IsValidFileNameChar(static_cast<signed char>(0xC3)), 0);
}

TEST(Helpers, MediaKeys) {
  EXPECT_EQ(MakeSourceKey(reinterpret_cast<void*>(0x1A2B), 3), "00001A2B:00000003");
  // The first part is signed in the UID but printed as unsigned 32 bits, so -1 reads 4294967295.
  EXPECT_EQ(MobIDText(UID{-1, 1019560125u, 1044446u}), "4294967295-1019560125-1044446");
  EXPECT_EQ(MobIDText(UID{551, 2u, 3u}), "551-2-3");
}

TEST(Helpers, ClipSampleConversionRoundsUpAndKeepsEqualRates) {
  struct Case {
    std::int64_t x;
    Rational edit;
    RationalU32 rate;
    std::int64_t samples;
  };
  // One unit at 29.97 is 44100 * 100 / 2997 = 1471.47 samples, rounded up to 1472. An edit rate of
  // 0 gives 0 instead of a division by zero.
  for (const Case& c : {Case{100, {48000, 1}, {48000, 1}, 100}, Case{1, {2997, 100}, {44100, 1}, 1472},
                        Case{30, {30, 1}, {48000, 1}, 48000}, Case{5, {0, 1}, {48000, 1}, 0}})
    EXPECT_EQ(timing::ConvertToSamples(c.x, c.edit, c.rate), c.samples) << c.x;
}

TEST(Helpers, TimecodeTextsOfTheLogLines) {
  // The log lines take the import's frame rule: a 60 fps track has no timecode digits.
  const auto text = [](std::int64_t frames, Rational rate, bool drop) {
    return timing::TimecodeText(frames, static_cast<std::int16_t>(EditRateToTimecodeFps(rate)), drop);
  };
  EXPECT_EQ(text(75, {2997, 100}, false), "00:00:02:15");
  // Drop-frame counting skips labels 00 and 01 at the start of this minute, so frame 1800 is
  // labelled 02; the separators change to semicolons.
  EXPECT_EQ(text(1800, {30000, 1001}, true), "00;01;00;02");
  EXPECT_EQ(text(100, {60, 1}, false), "00:00:00:00");
  EXPECT_EQ(timing::SamplesToEditUnits(48000, {30, 1}, {48000, 1}), 30);
  EXPECT_EQ(timing::SamplesToEditUnits(800, {30, 1}, {48000, 1}), 1);  // 0.5 of a unit
}

TEST(Helpers, TrackStartTimecodeAndRate) {
  struct Case {
    TimecodeValue tc;
    Rational rate;
    double start;
  };
  // A start of 0 is replaced by one hour: 30 * 3600 = 108000 frames, or 107892 with drop-frame,
  // which leaves out 108 labels an hour. The drop flag counts only at a 29.97 edit rate, so the
  // 48000/1 row keeps 108000. A start other than 0 is returned as it is.
  const Case cases[] = {{{90000, 0, 25}, {25, 1}, 90000},      {{0, 1, 30}, {30000, 1001}, 107892},
                        {{0, 1, 30}, {2997, 100}, 107892},      {{0, 0, 30}, {30000, 1001}, 108000},
                        {{0, 1, 30}, {48000, 1}, 108000},       {{1234, 1, 30}, {30000, 1001}, 1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    COMFCompositionRecord composition;
    composition.timecode = c.tc;
    auto* record = new COMFTrackPrivate();
    record->composition = &composition;
    record->editRate = c.rate;
    COMFTrack track(record);
    EXPECT_EQ(track.GetStartTimecode(), c.start);
    std::uint32_t n = 0, d = 0, fps = 0;
    EXPECT_DOUBLE_EQ(track.GetEditRate(&n, &d, &fps), static_cast<double>(c.rate.numerator) / c.rate.denominator);
    // The frame count comes from the timecode and not from the edit rate: the 48000/1 row still
    // reports 30.
    EXPECT_EQ(fps, c.tc.fps);
  }
}

}  // namespace
