/*
 * Writes the demonstration file into a temporary folder, opens it again, and compares each master
 * mob's first track with a tone generated from the same bits, channels and frames. Sources with a
 * codec name get a second check outside Windows: their stored media bytes are copied out of the
 * container and decoded by sox. That check runs only if sox answers, so the comparison through the
 * toolkit is the one that holds on every machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "MediaTestSupport.h"
#include "WriteDemo.h"
#include "support/TempDir.h"

namespace {

// The demonstration file's audio, embedded and referenced, reads back as generated; the
// embedded AIFC and WAVE data, taken out of the container, is read by sox to the same samples.
TEST(DemoMedia, ReadsBackAsGeneratedAndSoxAgrees) {
  TempDir dir;
  const std::string path = dir.File("demo.omf");
  ASSERT_EQ(omfsSessionStart(), 0);
  ASSERT_EQ(WriteDemoFile(path), 0);
  omfsSessionStop();
#ifndef _WIN32
  const bool sox = std::system("sox --version >/dev/null 2>&1") == 0;
#endif
  OpenedFile f(path);
  ASSERT_EQ(f.openResult(), 0);
  struct Source {
    const char* master;
    std::int32_t bits, channels;
    std::int64_t frames;
    const char* codec;
  };
  // Kick and Snare have no codec name, so they stop after the tone comparison; the entries of
  // kDemoMedia are added behind them.
  std::vector<Source> sources = {{"Kick", 16, 1, 96000, nullptr}, {"Snare", 16, 1, 48000, nullptr}};
  for (const DemoMedia& m : kDemoMedia) sources.push_back({m.name, m.bits, m.channels, m.frames, m.codec});
  for (const Source& s : sources) {
    SCOPED_TRACE(s.master);
    const std::vector<std::uint8_t> tone = DemoTone(s.bits, s.channels, s.frames);
    ToolkitObject master = f.Mob(s.master, kMasterMob);
    ToolkitMedia* media = nullptr;
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), master, 1, &media), 0);
    EXPECT_TRUE(FetchAll(media, 5040) == tone);
#ifndef _WIN32
    if (!s.codec || !sox) continue;
    ToolkitObject fileMob = nullptr;
    std::uint32_t track = 0;
    UID want{0, 0, 0};
    ASSERT_EQ(omfmMobFollowChain(f.file(), master, 1, kSearchByMobKind, nullptr, &fileMob, &track), 0);
    ASSERT_EQ(omfiMobGetMobID(f.file(), fileMob, &want), 0);
    const bool wave = std::strcmp(s.codec, "WAVE") == 0;
    const omfProperty_t prop = wave ? OMFI_WAVE_AudioData : OMFI_AIFC_AudioData;
    ToolkitObject head = omfsFileGetHead(f.file()), data = nullptr;
    // Array elements count from 1. Media data belongs to the file mob when both the major and
    // minor parts of its ID match; elements that can't be read are passed over.
    for (std::int32_t i = 1; i <= omfsCountObjRefArrayElems(f.file(), head, OMFI_HEAD_MediaData); ++i) {
      ToolkitObject d = nullptr;
      UID id{0, 0, 0};
      if (omfsGetObjRefArrayElem(f.file(), head, OMFI_HEAD_MediaData, i, &d) == 0 &&
          omfsGetUIDProp(f.file(), d, OMFI_MDAT_MobID, &id) == 0 && id.minor == want.minor && id.major == want.major)
        data = d;
    }
    ASSERT_NE(data, nullptr);
    omfLength_t size = 0;
    ASSERT_EQ(omfsPropertyGetSize(f.file(), data, prop, &size), 0);
    std::string image(static_cast<std::size_t>(size), '\0');
    ASSERT_EQ(omfsPropertyReadData(f.file(), data, prop, 0, false, omfi_DataValue, static_cast<std::int32_t>(size),
                                   image.data()),
              0);
    // The file extension tells sox which format to decode, so it has to follow the codec.
    const std::string in = dir.File(wave ? "x.wav" : "x.aif"), out = dir.File("x.raw");
    ASSERT_TRUE(WriteWholeFile(in, image));
    // Raw output carries no header, so bit depth, sign and byte order are given here to match the
    // tone's layout; the quotes keep a path with spaces in one piece.
    const std::string command = "sox \"" + in + "\" -t raw -e signed-integer -b " + std::to_string(s.bits) + " -L \"" +
                                out + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(ReadWholeFile(out) == std::string(tone.begin(), tone.end()));
#endif
  }
}

}  // namespace
