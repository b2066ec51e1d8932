#include <gtest/gtest.h>

#include <cstring>

#include "BentoTestSupport.h"
#include "MediaTestSupport.h"
#include "support/TempDir.h"

namespace {

#define REQUIRE_SAMPLES()                                                              \
  if (SampleOmfFiles().empty()) GTEST_SKIP() << "sample folder " << OMF_SAMPLES_DIR << " is absent"

struct Stream {
  const char* file;
  const char* master;
  std::int32_t channels;
  omfLength_t frames;
  const char* codec;
};

// Every way into the media of a master-mob track gives the same stream: open for the track,
// the followed chain then the file mob, and by data kind; in 2.x and 1.x files alike.
TEST(MediaRead, EveryOpenOfATrackGivesTheSameStream) {
  REQUIRE_SAMPLES();
  const Stream streams[] = {
      {"Media2x.omf", "AIFCStereo audio Media (pre-interleaved)", 2, 25000, "AIFC"},
      {"Media2x.omf", "WAVEsingle-channel audio Media", 1, 50000, "WAVE"},
      {"M2xF1x.omf", "WAVEStereo audio Media (pre-interleaved)", 2, 25000, "WAVE"},
      {"M2xF1x.omf", "AIFC8-bit write, read using ANSI", 1, 100000, "AIFC"},
  };
  for (const Stream& s : streams) {
    SCOPED_TRACE(std::string(s.file) + " " + s.master);
    OpenedFile f(SamplePath(s.file));
    ASSERT_EQ(f.openResult(), 0);
    ToolkitObject master = f.Mob(s.master, kMasterMob);
    ASSERT_NE(master, nullptr);

    std::int32_t channels = -1;
    ASSERT_EQ(omfmMobCountChannels(f.file(), master, 1, f.Sound(), &channels), 0);
    EXPECT_EQ(channels, s.channels);

    ToolkitObject fileMob = nullptr;
    std::uint32_t fileTrack = 0;
    ASSERT_EQ(omfmMobFollowChain(f.file(), master, 1, kSearchByMobKind, nullptr, &fileMob, &fileTrack), 0);
    EXPECT_TRUE(omfiMobIsFile(f.file(), fileMob, nullptr));
    EXPECT_EQ(fileTrack, 1u);

    ToolkitMedia *byTrack = nullptr, *fromFileMob = nullptr, *byKind = nullptr;
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), master, 1, &byTrack), 0);
    ASSERT_EQ(omfmMediaOpenFromFileMob(f.file(), fileMob, fileTrack, &fromFileMob), 0);
    ASSERT_EQ(omfmMediaOpenByKind(f.file(), master, 1, f.Sound(), 1, &byKind), 0);

    Rational rate{0, 0};
    std::int32_t bits = 0, described = 0;
    omfLength_t frames = 0;
    char codec[5] = "";
    ASSERT_EQ(omfmMediaDescribeAudio(byTrack, &rate, &bits, &described), 0);
    ASSERT_EQ(omfmMediaCountSamples(byTrack, &frames), 0);
    ASSERT_EQ(omfmMediaGetCodecID(byTrack, codec), 0);
    EXPECT_EQ(rate.numerator, 44100);
    EXPECT_EQ(rate.denominator, 1);
    EXPECT_EQ(described, s.channels);
    EXPECT_EQ(frames, s.frames);
    EXPECT_STREQ(codec, s.codec);

    const auto a = FetchAll(byTrack, 5040), b = FetchAll(fromFileMob, 777), c = FetchAll(byKind, 1);
    EXPECT_EQ(a.size(), static_cast<std::size_t>(s.frames * s.channels * ((bits + 7) / 8)));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == c);
    for (ToolkitMedia* m : {byTrack, fromFileMob, byKind}) EXPECT_EQ(omfmMediaHandleClose(m), 0);
  }
}

// Samples reach the caller little-endian: AIFC data is stored big-endian and swapped, WAVE data
// is handed over as stored. The AIFC and WAVE twins of the sample file hold the same sounds.
TEST(MediaRead, AifcIsSwappedAndWaveIsPassedAsStored) {
  REQUIRE_SAMPLES();
  OpenedFile f(SamplePath("Media2x.omf"));
  ToolkitMedia *aifc = nullptr, *wave = nullptr;
  ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("AIFCsingle-channel audio Media", kMasterMob), 1, &aifc), 0);
  ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("WAVEsingle-channel audio Media", kMasterMob), 1, &wave), 0);
  const auto fromAifc = FetchAll(aifc, 4096), fromWave = FetchAll(wave, 4096);
  ASSERT_EQ(fromAifc.size(), 100000u);
  EXPECT_TRUE(fromAifc == fromWave);

  // The stored AIFC bytes behind the 74-byte header are the fetched ones, pairwise exchanged.
  ToolkitObject head = omfsFileGetHead(f.file()), data = nullptr;
  ToolkitObject fileMob = f.Mob("single-channel audio Media", kFileMob);
  UID want{0, 0, 0};
  ASSERT_EQ(omfiMobGetMobID(f.file(), fileMob, &want), 0);
  for (std::int32_t i = 1; i <= omfsCountObjRefArrayElems(f.file(), head, OMFI_HEAD_MediaData); ++i) {
    ToolkitObject d = nullptr;
    UID id{0, 0, 0};
    omfsGetObjRefArrayElem(f.file(), head, OMFI_HEAD_MediaData, i, &d);
    if (omfsGetUIDProp(f.file(), d, OMFI_MDAT_MobID, &id) == 0 && id.major == want.major && id.minor == want.minor &&
        omfsObjectIsOfClass(f.file(), d, "AIFC", nullptr))
      data = d;
  }
  ASSERT_NE(data, nullptr);
  std::uint8_t stored[64];
  ASSERT_EQ(omfsPropertyReadData(f.file(), data, OMFI_AIFC_AudioData, 74, false, omfi_DataValue, 64, stored), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(fromAifc[static_cast<std::size_t>(i)], stored[i ^ 1]) << i;
}

// A stereo stream comes as interleaved frames and counts frames: a buffer of count x bytes per
// sample bytes holds count / 2 frames. At the end a short read, then nothing.
TEST(MediaRead, StereoFetchesWholeFramesAndEndsWithAShortRead) {
  REQUIRE_SAMPLES();
  OpenedFile f(SamplePath("Media2x.omf"));
  ToolkitMedia* m = nullptr;
  ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("WAVEStereo audio Media (pre-interleaved)", kMasterMob), 1, &m), 0);
  std::vector<std::uint8_t> buf(4 * 25000);
  std::int64_t got = -1;
  ASSERT_EQ(omfmMediaFetchSamples(m, 1000, 1000 * 2, buf.data(), &got), 0);
  EXPECT_EQ(got, 500 * 4);
  ASSERT_EQ(omfmMediaFetchSamples(m, 30000, static_cast<std::int64_t>(buf.size()), buf.data(), &got), 0);
  EXPECT_EQ(got, (25000 - 500) * 4);
  ASSERT_EQ(omfmMediaFetchSamples(m, 10, 40, buf.data(), &got), 0);
  EXPECT_EQ(got, 0);
  // A buffer that holds no whole frame is refused rather than half filled.
  ToolkitMedia* again = nullptr;
  ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("WAVEStereo audio Media (pre-interleaved)", kMasterMob), 2, &again), 0);
  EXPECT_EQ(omfmMediaFetchSamples(again, 1, 3, buf.data(), &got), OM_ERR_INTERN_TOO_SMALL);
}

// The channels of one track share a handle: the first close releases it, later fetches give no
// samples and later closes do nothing, both with success. After the file closes the handle is
// refused, not followed.
TEST(MediaRead, SharedHandleClosesOnceAndStaysHarmless) {
  REQUIRE_SAMPLES();
  OpenedFile f(SamplePath("Complx2x.omf"));
  ToolkitMedia* shared = nullptr;
  ASSERT_EQ(omfmMediaOpenForTrack(f.file(), f.Mob("Synchronized AV", kMasterMob), 2, &shared), 0);
  std::uint8_t buf[64];
  std::int64_t got = 0;
  ASSERT_EQ(omfmMediaFetchSamples(shared, 8, sizeof buf, buf, &got), 0);
  EXPECT_EQ(got, 16);
  EXPECT_EQ(omfmMediaHandleClose(shared), 0);
  got = -1;
  EXPECT_EQ(omfmMediaFetchSamples(shared, 8, sizeof buf, buf, &got), 0);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(omfmMediaHandleClose(shared), 0);
  f.Close();
  EXPECT_EQ(omfmMediaHandleClose(shared), OM_ERR_BAD_MDHDL);
  EXPECT_EQ(omfmMediaFetchSamples(shared, 8, sizeof buf, buf, &got), OM_ERR_BAD_MDHDL);
  EXPECT_EQ(omfmMediaCountSamples(nullptr, nullptr), OM_ERR_BAD_MDHDL);
}

// Channel counts: non-sound data kinds have none; failures leave the output alone; a mob whose
// track leads nowhere is an error, not a crash.
TEST(MediaRead, ChannelCountsOfKindsAndDeadEnds) {
  REQUIRE_SAMPLES();
  OpenedFile f(SamplePath("Media2x.omf"));
  ToolkitObject master = f.Mob("AIFCStereo audio Media (pre-interleaved)", kMasterMob);
  ToolkitObject picture = nullptr;
  omfErr_t status = 0;
  omfiDatakindFindByName(f.file(), "omfi:data:Picture", &picture, &status);
  std::int32_t count = -1;
  ASSERT_EQ(omfmMobCountChannels(f.file(), master, 1, picture, &count), 0);
  EXPECT_EQ(count, 0);
  count = 7;
  EXPECT_NE(omfmMobCountChannels(f.file(), master, 99, f.Sound(), &count), 0);
  EXPECT_EQ(count, 7);
  ToolkitMedia* media = nullptr;
  EXPECT_NE(omfmMediaOpenForTrack(f.file(), f.Mob("CDCIYUV Native Media", kMasterMob), 1, &media), 0);
  EXPECT_EQ(media, nullptr);
  EXPECT_EQ(omfmMediaOpenByKind(f.file(), master, 1, picture, 1, &media), OM_ERR_BADDATAKIND);
  EXPECT_EQ(omfmMediaOpenFromFileMob(f.file(), master, 1, &media), OM_ERR_NOT_FILEMOB);
}

// Raw media named by a locator is found beside the OMF file, its length comes from its own
// header when the descriptor gives none, and the raw file is free again once the stream closes.
TEST(MediaRead, RawMediaBesideTheFileIsReadAndReleased) {
  REQUIRE_SAMPLES();
  TempDir dir;
  for (const char* name : {"rawRef.omf", "aifc.raw", "wave.raw"})
    ASSERT_TRUE(WriteWholeFile(dir.File(name), ReadWholeFile(SamplePath(name))));
  OpenedFile f(dir.File("rawRef.omf"));
  ASSERT_EQ(f.openResult(), 0);
  std::vector<std::vector<std::uint8_t>> streams;
  ToolkitIterator* it = nullptr;
  ASSERT_EQ(omfiIterCreate(f.file(), &it), 0);
  ToolkitSearchCriteria masters{kSearchByMobKind, kMasterMob, ""};
  ToolkitObject master = nullptr;
  while (omfiFileWalkMobs(it, f.file(), &masters, &master) == 0) {
    ToolkitMedia* m = nullptr;
    ASSERT_EQ(omfmMediaOpenForTrack(f.file(), master, 1, &m), 0);
    omfLength_t frames = 0;
    ASSERT_EQ(omfmMediaCountSamples(m, &frames), 0);
    EXPECT_EQ(frames, 20000);
    streams.push_back(FetchAll(m, 3000));
    ASSERT_EQ(omfmMediaHandleClose(m), 0);
  }
  omfiIterDestroy(it);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].size(), 20000u);
  EXPECT_TRUE(streams[0] == streams[1]);  // both raw files hold the bytes 00 01 02 ...
  for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(streams[0][i], static_cast<std::uint8_t>(i));
  EXPECT_EQ(std::remove(dir.File("aifc.raw").c_str()), 0);
  EXPECT_EQ(std::remove(dir.File("wave.raw").c_str()), 0);
}

}  // namespace

namespace {

// A Sound Designer II descriptor makes its mob a file mob and gives its channel count though
// its media cannot be read; so does the private channel value of a descriptor without a
// summary. rawRef's AIFC descriptor is made into each by renaming its class and its summary.
TEST(MediaRead, DescriptorsWithoutMediaStillCountChannels) {
  REQUIRE_SAMPLES();
  struct Case {
    const char* cls;
    const char* property;
  } cases[] = {{"SD2D", "OMFI:SD2D:NumOfChannels"}, {"SD2D", "OMFI:SD2D:NumChannels"},
               {"AIFD", "OMFI:MDFL:VP:NumChannels"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.property);
    CapturedError captured;
    auto source = bento::Container::OpenFile(SamplePath("rawRef.omf"), Capture(&captured));
    ASSERT_NE(source, nullptr);
    TempDir dir;  // without the raw files: the media is not there
    std::string error;
    ASSERT_TRUE(CopyContainerRenaming(*source, dir.File("d.omf"), &error,
                                      [&](bento::ObjectId, std::string& property, std::string& type,
                                          std::vector<std::uint8_t>& bytes) {
                                        if (property == "OMFI:OOBJ:ObjClass" && bytes.size() == 4 &&
                                            std::memcmp(bytes.data(), "AIFD", 4) == 0)
                                          bytes.assign(c.cls, c.cls + 4);
                                        if (property == "OMFI:AIFD:Summary") {
                                          property = c.property;
                                          type = "omfi:UInt16";
                                          bytes = {2, 0};
                                        }
                                        return true;
                                      }))
        << error;
    OpenedFile f(dir.File("d.omf"));
    ASSERT_EQ(f.openResult(), 0);
    ToolkitObject master = nullptr, fileMob = nullptr, desc = nullptr;
    std::uint32_t track = 0;
    ToolkitIterator* it = nullptr;
    ASSERT_EQ(omfiIterCreate(f.file(), &it), 0);
    ToolkitSearchCriteria masters{kSearchByMobKind, kMasterMob, ""};
    while (!desc && omfiFileWalkMobs(it, f.file(), &masters, &master) == 0)
      if (omfmMobFollowChain(f.file(), master, 1, kSearchByMobKind, nullptr, &fileMob, &track) == 0 &&
          omfmMobReadDescriptor(f.file(), fileMob, &desc) == 0 && !omfsObjectIsOfClass(f.file(), desc, c.cls, nullptr))
        desc = nullptr;
    omfiIterDestroy(it);
    ASSERT_NE(desc, nullptr);
    EXPECT_TRUE(omfiMobIsFile(f.file(), fileMob, nullptr));
    std::int32_t channels = 0;
    ASSERT_EQ(omfmMobCountChannels(f.file(), master, 1, f.Sound(), &channels), 0);
    EXPECT_EQ(channels, 2);
    ToolkitMedia* media = nullptr;
    EXPECT_EQ(omfmMediaOpenForTrack(f.file(), master, 1, &media), OM_ERR_MEDIA_NOT_FOUND);
  }
}

}  // namespace
