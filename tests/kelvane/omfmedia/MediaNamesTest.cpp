// The name rules of the media engine and the rate vote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kelvane/omfcore/NameHelpers.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfmedia/MediaNames.h"
#include "Kelvane/omfmedia/MediaObjects.h"

namespace {

// Backslash, slash and colon each end a path component, so Windows, Unix and classic Mac paths
// share one rule: "Macintosh HD:Audio:take1.wav" gives "take1.wav".
TEST(MediaNames, FileNameIsTheLastComponentOfAnyPathAndFitsItsBuffer) {
  struct Case {
    std::string path, name;
  };
  for (const Case& c : {Case{"C:\\audio\\take1.wav", "take1.wav"}, Case{"/Volumes/x/take1.wav", "take1.wav"},
                        Case{"take1.wav", "take1.wav"}, Case{"", ""}, Case{"dir/", ""},
                        Case{"M-2:dialog.wav", "dialog.wav"}, Case{"Macintosh HD:Audio:take1.wav", "take1.wav"}}) {
    char out[256];
    EXPECT_STREQ(GetFileNameFromPath(c.path.c_str(), out, sizeof out), c.name.c_str()) << c.path;
  }
  // A locator path of thousands of bytes never writes past the caller's buffer.
  const std::string longName = "/x/" + std::string(4000, 'a');
  // Sixteen bytes leave room for 15 characters and the terminator, which is why 4000 letters come
  // back as 15.
  char out[16];
  GetFileNameFromPath(longName.c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out), std::string(15, 'a'));
  // Nor cuts inside a character.
  const std::string utf8 = std::string(14, 'a') + "\xC3\xA9";
  // The name is 14 letters plus a two-byte character, 16 bytes before the terminator. Filling all
  // 15 usable bytes would keep only the first half of that character, so the whole character has
  // to go.
  GetFileNameFromPath(utf8.c_str(), out, sizeof out);
  EXPECT_EQ(std::string(out), std::string(14, 'a'));
}

TEST(MediaNames, KnownAudioExtensionsAreFoundWholeAndOnlyAtTheEnd) {
  struct Case {
    const char* name;
    const char* rest;  // null: no extension found
  };
  // Case is ignored, and only the last extension counts: "my.omf.wav" keeps its ".omf", while
  // "a.wav.bak" and "a.wave" have no match although ".wav" occurs in both.
  for (const Case& c : {Case{"Take 1.Wav", "Take 1"}, Case{"mix.kv7", "mix"}, Case{"a.wave", nullptr},
                        Case{"a.wav.bak", nullptr}, Case{"my.omf.wav", "my.omf"}, Case{"noext", nullptr},
                        Case{"x.SD2", "x"}, Case{"x.aif", "x"}}) {
    char work[64];
    std::strcpy(work, c.name);
    // The result points at the dot inside work itself, so writing a terminator there strips the
    // extension in place.
    char* dot = FindKnownAudioExtension(work);
    if (!c.rest) {
      EXPECT_EQ(dot, nullptr) << c.name;
      continue;
    }
    // This must be an ASSERT: it leaves the test on null, before the write through dot below.
    ASSERT_NE(dot, nullptr) << c.name;
    *dot = '\0';
    EXPECT_STREQ(work, c.rest);
  }
}

TEST(MediaNames, SafeFileNamesAndSourceKeys) {
  struct Case {
    std::string in, out;
  };
  // Each leading or trailing space becomes its own "x", while inner spaces stay. Replacement goes
  // byte by byte, so one two-byte character turns into two underscores.
  for (const Case& c : {Case{"", "x"}, Case{"  Take 1  ", "xxTake 1xx"}, Case{"a/b:c", "a_b_c"}, Case{"   ", "xxx"},
                        Case{"\xC3\xA9", "__"}}) {
    char work[64];
    std::strcpy(work, c.in.c_str());
    MakeSafeFileName(work);
    EXPECT_EQ(std::string(work), c.out) << c.in;
  }
  // The pointer is printed as uppercase hex and both halves are zero-padded to eight digits.
  EXPECT_EQ(MakeSourceKey(reinterpret_cast<const void*>(std::uintptr_t{0x1A2B}), 3), "00001A2B:00000003");
  EXPECT_EQ(MobIDText(UID{551, 1234, 5}), "551-1234-5");
}

TEST(MediaNames, SourceFileNamesLongerThanTheirWorkBufferAreCut) {
  COMFMediaChannel channel;
  // At 304 characters, the cut at 255 falls among the n's, so the extension is gone from the
  // expected name as well.
  const std::string longName = std::string(300, 'n') + ".wav";
  channel.SetSourceFileName(longName.c_str());
  EXPECT_EQ(channel.GetName(), std::string(255, 'n'));
  channel.SetSourceFileName("Take 1.aif");
  EXPECT_EQ(channel.GetName(), "Take 1");
}

TEST(RateVote, TheMostCountedKnownRateWinsAndTiesGoToTheEarlierRate) {
  struct Case {
    std::vector<std::uint32_t> rates;
    std::uint32_t winner;
  };
  // The tie order is neither arrival nor size: 48000 beats 44100 though counted later, and 44056
  // beats 44100 though smaller. A lone 32000 is not a known rate, so the result is the same 48000
  // as with no votes.
  for (const Case& c : {Case{{44100, 44100, 48000}, 44100}, Case{{44100, 44100, 48000, 48000}, 48000},
                        Case{{44056, 44100}, 44056}, Case{{96000}, 96000}, Case{{32000}, 48000}, Case{{}, 48000},
                        Case{{48000, 47952, 47952}, 47952}}) {
    RateVote vote;
    for (std::uint32_t r : c.rates) vote.Count(r);
    EXPECT_EQ(vote.Winner(), c.winner);
  }
}

}  // namespace

namespace {

TEST(WaveLocators, TheLongestPathUnlessAShortDosNameHasAUnixLocatorBesideIt) {
  auto L = [](const char* kind, const char* path) {
    Locator l;
    std::strcpy(l.kind, kind);
    l.path = path;
    return l;
  };
  struct Case {
    std::vector<Locator> locators;
    std::string chosen;
  };
  // The third and fifth cases differ by the tilde. Both DOS paths have 21 characters against 8 for
  // the Unix path, but "LONGTA~1.WAV" yields to the Unix locator while "LONGTAKE.WAV" wins by
  // length. The sixth case shows that the two locators need not be adjacent.
  const Case cases[] = {
      {{}, ""},
      {{L("UNXL", "/a/take.wav")}, "/a/take.wav"},
      {{L("DOSL", "C:\\AUDIO\\LONGTA~1.WAV"), L("UNXL", "/a/t.wav")}, "/a/t.wav"},
      {{L("DOSL", "C:\\A\\B~1.WAV"), L("UNXL", "/Volumes/audio/long take.wav")}, "/Volumes/audio/long take.wav"},
      {{L("DOSL", "C:\\AUDIO\\LONGTAKE.WAV"), L("UNXL", "/a/t.wav")}, "C:\\AUDIO\\LONGTAKE.WAV"},
      {{L("DOSL", "C:\\AUDIO\\LONGTA~1.WAV"), L("MACL", "x"), L("UNXL", "/u.wav")}, "/u.wav"},
      {{L("MACL", "a"), L("WINL", "C:\\b.wav"), L("UNXL", "/longest/c.wav")}, "/longest/c.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseWaveLocatorPath(c.locators), c.chosen);
}

TEST(MediaObject, MoreThan127ChannelsAreRefused) {
  COMFMediaObject object(nullptr, 0, TimecodeValue{});
  // The flag alternates 0 and 1, so reading it back from channel 1 shows that it was stored per
  // channel. All 128 calls must succeed; the 129th is the one refused.
  for (int i = 0; i < 128; ++i) ASSERT_NE(object.AddChannel(nullptr, nullptr, i & 1), nullptr);
  EXPECT_EQ(object.GetNumChannels(), 128u);
  EXPECT_EQ(object.m_channels[1]->GetFlag(), 1);
  // Stays 0 if nothing is thrown, which then fails the comparison with -1.
  int thrown = 0;
  try {
    object.AddChannel(nullptr, nullptr, 0);
  } catch (int code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, -1);  // the integer the reader's catchers expect, not a toolkit code
  // The refused call must leave the channel list as it was.
  EXPECT_EQ(object.GetNumChannels(), 128u);
}

}  // namespace
