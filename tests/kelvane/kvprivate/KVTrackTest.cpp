/*
 * Checks how a CKVTrack turns a clip into a CKvOmfEvent: times converted from edit units to
 * samples, fades split off the clip body, gains, names, paths and control points. Most tests build
 * a Destination, which wires fake reader objects to a real format, channel and track, then set
 * fields on its clip and call Add. The resulting eventRecord is compared with literal values.
 * Setup order matters, because AddEvent reads the clip, the destination channel and the track rate
 * as they stand at the call. The conversion test needs no Destination and sets up a bare track
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FakeReader.h"
#include "Kelvane/KVPrivate.h"
#include "support/LogCapture.h"

namespace {

// Bytes per sample are the bits rounded up to whole bytes: 16 gives 2, 24 gives 3, and 0 bits
// gives 0, which the "no bits" cases rely on.
mediaMetrics Metrics(std::uint32_t rate, std::uint16_t bits, std::uint32_t samples) {
  mediaMetrics m;
  m.nSampleRate = rate;
  m.nBitsPerSample = bits;
  m.nBytesPerSample = static_cast<std::uint16_t>((bits + 7) / 8);
  m.nChannels = 1;
  m.nSamples = samples;
  return m;
}

// One master mob with one channel handed over to the destination, then one composition with one
// destination track over `source`, as the reader sets them up before it adds events.
struct Destination {
  // With the default 48000/1 edit rate and 48000 Hz, one edit unit is one sample, so tests can
  // state times directly in samples. Other arguments bring in real scaling.
  explicit Destination(std::uint32_t editNum = 48000, std::uint32_t editDen = 1, std::uint32_t rate = 48000) {
    source.editNum = editNum;
    source.editDen = editDen;
    fake::Channel& channel = media.NewChannel();
    channel.metrics = Metrics(rate, 16, 100000);
    channel.mobID = "551-1234-5";
    channel.name = "A1";
    media.numChannels = 1;
    media.destination = format.CreateMediaObject(&media, "");
    channel.destination = media.destination->AddChannel(&channel, nullptr, 1);
    media.destination->ImportFrom();
    dst = static_cast<CKVMediaChannel*>(channel.destination);
    dst->SetMetrics(&channel.metrics);
    dst->m_strTrackName = "Dialog A1";
    src = &channel;

    fake::Composition sourceComposition;
    sourceComposition.name = "Mix";
    IMediaComposition* composition = format.CreateComposition(&sourceComposition, "", "");
    track = static_cast<CKVTrack*>(composition->CreateTrack(&source, &neutral, 0, 0));
    clip.channel = src;
  }

  // The caller owns the event that AddEvent returns; the unique_ptr deletes it at the end of the
  // test. Clip fields have to be set before this call, since the record is filled during it.
  std::unique_ptr<CKvOmfEvent> Add(const char* path = "C:\\media\\551-1234-5.aif") {
    return std::unique_ptr<CKvOmfEvent>(track->AddEvent(&clip, dst, path));
  }

  // Members are destroyed in reverse order of declaration, so keeping the format first makes it go
  // last.
  CKVFormat format;
  fake::MediaObject media;  // destroyed before the format, as the reader's are
  fake::Track source;
  fake::Clip clip;
  fake::Channel* src = nullptr;
  CKVMediaChannel* dst = nullptr;
  CKVTrack* track = nullptr;
  CKvOmfTrack* neutral = nullptr;
};

TEST(KVTrack, ConvertsEditUnitsToSamplesAtTheTrackRate) {
  struct Case {
    std::uint32_t editNum, editDen, trackRate;
    double units;
    std::int32_t samples;
  };
  // Far beyond a 64-bit integer. Saturated to 2^63-1 and multiplied by 48000, its low 32 bits read
  // as -48000, and dividing by 25 gives the -1920 in the table.
  const double huge = 1e300;
  const Case cases[] = {
      {48000, 1, 48000, 12345.9, 12345},          // equal rates: passed unchanged, cut to a whole unit
      {25, 1, 48000, 3, 5760},                    // 25 fps edit units at 48000 Hz
      {25, 1, 48000, -3, -5760},                  // truncated toward zero
      {30000, 1001, 48000, 30, 48048},            // 29.97 fps
      {44100, 1, 0, 777, 777},                    // no track rate: the edit rate when it is n/1
      {30000, 1001, 0, 777, 0},                   // no track rate and no whole edit rate
      {25, 0, 48000, 3, 0},                       // zero denominator: no conversion
      {0, 1, 48000, 3, 0},                        // zero divisor
      {48000, 1, 48000, 4294967301.0, 5},         // low 32 bits
      {48000, 1, 48000, std::nan(""), 0},         // no number at all
      {25, 1, 48000, huge, -1920},                // saturated, then the low 32 bits of the product
  };
  // The track is built without a format or composition; the source's edit rate and the track's own
  // rate are the inputs varied besides the units.
  for (const Case& c : cases) {
    fake::Track source;
    source.editNum = c.editNum;
    source.editDen = c.editDen;
    CKVTrack track;
    track.m_pSourceTrack = &source;
    track.m_nSampleRate = c.trackRate;
    EXPECT_EQ(track.EditUnitsToSamples(c.units), c.samples)
        << c.editNum << "/" << c.editDen << " to " << c.trackRate << ": " << c.units;
  }
}

// A null destination channel gives a null result even though the clip has a length, so callers
// must test what AddEvent returns.
TEST(KVTrack, NoDestinationChannelMakesNoEvent) {
  Destination d;
  d.clip.length = 100;
  EXPECT_EQ(d.track->AddEvent(&d.clip, nullptr, "x.aif"), nullptr);
}

TEST(KVTrack, EventTakesTimesFadesAndGainsOfTheClip) {
  struct Case {
    const char* what;
    // Inputs in edit units, which equal samples here because the default Destination is used.
    double position, length, offset, fadeIn, fadeOut, previousOverlap, nextOverlap, startGain, endGain;
    std::uint16_t bits;
    // Expected record. The edit point and dataset offset move forward by the fade-in, and the body
    // excludes both fades: position 1000, length 500, offset 200 with fades 40 and 60 give 1040,
    // 400 and 240.
    std::int32_t editPoint, bodyLength, datasetOffset, rampUp, rampDown;
    float start, end;
    std::uint16_t bitsOut;
  };
  // The fade-in is limited to the clip length first, and the fade-out gets what remains: 130 and
  // 30 on a length of 100 become 100 and 0. A fade-in that fills the clip also zeroes the start
  // gain. The last row shows the order: that zero is then seen by the "no bits" rule, which turns
  // both gains into 1 instead of 0.5 and 0.4.
  const Case cases[] = {
      {"plain clip", 1000, 500, 200, 0, 0, 0, 0, 0.5, 0.8, 24, 1000, 500, 200, 0, 0, 0.5f, 0.8f, 24},
      {"fades inside the clip", 1000, 500, 200, 40, 60, 0, 0, 1, 1, 16, 1040, 400, 240, 40, 60, 1, 1, 16},
      {"fades that meet", 1000, 100, 200, 40, 60, 0, 0, 1, 1, 16, 1040, 0, 240, 40, 60, 1, 1, 16},
      {"fades that overlap: the fade-out is cut", 1000, 100, 200, 40, 70, 0, 0, 1, 1, 16, 1040, 0, 240, 40, 60, 1, 1, 16},
      {"fade-in covers the clip", 1000, 100, 200, 100, 0, 0, 0, 0.7, 0.9, 16, 1100, 0, 300, 100, 0, 0, 0.9f, 16},
      {"fade-in beyond the clip", 1000, 100, 200, 130, 30, 0, 0, 0.7, 0.9, 16, 1100, 0, 300, 100, 0, 0, 0.9f, 16},
      {"fade-out covers the clip", 1000, 100, 200, 0, 100, 0, 0, 0.7, 0.9, 16, 1000, 0, 200, 0, 100, 0.7f, 0.9f, 16},
      {"fade-out as long as the body", 1000, 100, 0, 0, 50, 0, 0, 0.7, 0.9, 16, 1000, 50, 0, 0, 50, 0.7f, 0.9f, 16},
      {"overlaps stand in for fades", 1000, 100, 200, 0, 0, 30, 20, 1, 1, 16, 1030, 50, 230, 30, 20, 1, 1, 16},
      {"own fades win over overlaps", 1000, 100, 200, 10, 5, 30, 20, 1, 1, 16, 1010, 85, 210, 10, 5, 1, 1, 16},
      {"no bits: 16, silent start made unity", 1000, 100, 0, 0, 0, 0, 0, 0, 0.4, 0, 1000, 100, 0, 0, 0, 1, 1, 16},
      {"no bits: audible gains kept", 1000, 100, 0, 0, 0, 0, 0, 0.5, 0.4, 0, 1000, 100, 0, 0, 0, 0.5f, 0.4f, 16},
      {"no bits and fade-in covering the clip", 0, 100, 0, 100, 0, 0, 0, 0.5, 0.4, 0, 100, 0, 100, 100, 0, 1, 1, 16},
  };
  for (const Case& c : cases) {
    Destination d;
    // The 96000 samples differ from the 100000 of the source channel, so the nFileSamples check
    // proves that the count comes from the destination's metrics.
    mediaMetrics m = Metrics(48000, c.bits, 96000);
    d.dst->SetMetrics(&m);
    d.clip.position = c.position;
    d.clip.length = c.length;
    d.clip.sourceOffset = c.offset;
    d.clip.fadeIn = c.fadeIn;
    d.clip.fadeOut = c.fadeOut;
    d.clip.previousOverlap = c.previousOverlap;
    d.clip.nextOverlap = c.nextOverlap;
    d.clip.startGain = c.startGain;
    d.clip.endGain = c.endGain;
    auto event = d.Add();
    // Stops here on null, because the next line dereferences the event.
    ASSERT_NE(event, nullptr) << c.what;
    const eventRecord& r = event->record;
    EXPECT_EQ(r.nEditPoint, c.editPoint) << c.what;
    EXPECT_EQ(r.nLength, c.bodyLength) << c.what;
    EXPECT_EQ(r.nDatasetOffset, c.datasetOffset) << c.what;
    EXPECT_EQ(r.nRampUpLength, c.rampUp) << c.what;
    EXPECT_EQ(r.nRampDownLength, c.rampDown) << c.what;
    EXPECT_EQ(r.nRampUpHalfLength, 0) << c.what;
    EXPECT_EQ(r.nRampDownHalfLength, 0) << c.what;
    EXPECT_FLOAT_EQ(r.fStartGain, c.start) << c.what;
    EXPECT_FLOAT_EQ(r.fClipGain, c.end) << c.what;
    EXPECT_EQ(r.nBitsPerSample, c.bitsOut) << c.what;
    EXPECT_EQ(r.nFileSamples, 96000) << c.what;
    EXPECT_EQ(r.fChannelGain, 1.0f) << c.what;  // the rest keeps a new event's defaults
    EXPECT_EQ(r.nNumChannels, 0) << c.what;
  }
}

TEST(KVTrack, EventNamesItsMediaAndCopiesTheControlPoints) {
  // At 25 units per second and 48000 Hz one unit is 1920 samples, so position 2 becomes 3840 and
  // length 10 becomes 19200.
  Destination d(25, 1, 48000);
  d.clip.position = 2;
  d.clip.length = 10;
  d.clip.locator = "\\\\server\\share\\Take 4.wav";
  // Control point positions are copied as they are: 960 stays 960 in the record, although the
  // clip's times are scaled by 1920.
  d.clip.gain.AddTail({0, 0.25f});
  d.clip.gain.AddTail({960, 1.0f});
  d.clip.pan.AddTail({480, 0.75f});

  auto event = d.Add("C:\\media\\551-1234-5.aif");
  const eventRecord& r = event->record;
  EXPECT_EQ(r.nEditPoint, 3840);
  EXPECT_EQ(r.nLength, 19200);
  EXPECT_STREQ(r.szMediaFileName, "551-1234-5");
  EXPECT_STREQ(r.szClipName, "Dialog A1");  // no source name: the destination's track name
  // The part of the path after the last separator. The second event below shows that a forward
  // slash counts as one too.
  EXPECT_STREQ(r.szChannelFileName, "551-1234-5.aif");
  EXPECT_STREQ(r.szFullPath, "C:\\media\\551-1234-5.aif");
  EXPECT_STREQ(r.szMediaLocator, "\\\\server\\share\\Take 4.wav");
  ASSERT_EQ(r.gainList.count, 2u);
  EXPECT_EQ(r.gainList.head->item.position, 0);
  EXPECT_EQ(r.gainList.head->item.value, 0.25f);
  EXPECT_EQ(r.gainList.tail->item.position, 960);
  ASSERT_EQ(r.panList.count, 1u);
  EXPECT_EQ(r.panList.head->item.value, 0.75f);
  EXPECT_EQ(d.clip.gain.count, 2u);  // copied, not taken

  // The clip name is the source name once the reader hands it over; without a locator the
  // media path stands in.
  d.src->sourceName = "Take 4";
  d.clip.locator.clear();
  auto second = d.Add("/media/551-1234-5.aif");
  EXPECT_STREQ(second->record.szClipName, "Take 4");
  EXPECT_STREQ(second->record.szMediaLocator, "/media/551-1234-5.aif");
  EXPECT_STREQ(second->record.szChannelFileName, "551-1234-5.aif");
}

TEST(KVTrack, EventWithoutClipDetailsOrChannelFallsBackToTheDestination) {
  Destination d;
  // Offers neither clip details nor a source channel, so names must come from the destination and
  // the locator from the path.
  fake::BareEvent bare;
  std::unique_ptr<CKvOmfEvent> event(d.track->AddEvent(&bare, d.dst, "551-1234-5.aif"));
  ASSERT_NE(event, nullptr);
  const eventRecord& r = event->record;
  EXPECT_STREQ(r.szClipName, "Dialog A1");  // the destination's track name
  EXPECT_STREQ(r.szMediaLocator, "551-1234-5.aif");
  // A path without a separator is its own file name.
  EXPECT_STREQ(r.szChannelFileName, "551-1234-5.aif");
  EXPECT_EQ(r.nEditPoint, 10);
  EXPECT_EQ(r.nLength, 100);
  EXPECT_EQ(r.fStartGain, 0.5f);
  EXPECT_EQ(r.gainList.count, 0u);

  // A null path is accepted and stored as empty text.
  std::unique_ptr<CKvOmfEvent> noPath(d.track->AddEvent(&bare, d.dst, nullptr));
  EXPECT_STREQ(noPath->record.szFullPath, "");
}

TEST(KVTrack, TrackWithoutARateTakesTheSourceChannelsRate) {
  Destination d(25, 1, 44100);
  // Cleared after the constructor has created the track, so that AddEvent has to find a rate
  // itself.
  d.track->m_nSampleRate = 0;
  d.src->metrics.nSampleRate = 32000;
  d.clip.position = 1;
  d.clip.length = 2;
  auto event = d.Add();
  // The rate found is written back to the track, and before the times are converted: 1 * 32000 /
  // 25 is 1280. With the rate still 0 the edit rate would apply and the position would stay 1.
  EXPECT_EQ(d.track->m_nSampleRate, 32000u);
  EXPECT_EQ(event->record.nEditPoint, 1280);
  EXPECT_EQ(event->record.nLength, 2560);
}

TEST(KVTrack, LongOmfTextsAreCutOnWholeCharactersAndLogged) {
  // Declared before any event is added, so the messages about cut texts are captured.
  LogCapture log;
  Destination d;
  d.clip.length = 10;
  // A locator as long as the reader's 4096-byte buffers allow, in three-byte characters.
  std::string locator;
  while (locator.size() + 3 <= 4092) locator += "\xE2\x82\xAC";
  locator += "xxx";
  ASSERT_EQ(locator.size(), 4095u);
  d.clip.locator = locator;
  // The directory alone is longer than 2047 bytes, so a file name taken from the already cut path
  // could not consist of 'n'. The name must be split off the full path first.
  std::string path = "C:\\" + std::string(2500, 'p') + "\\" + std::string(2100, 'n') + ".aif";
  d.src->sourceName = std::string(3000, 'c');

  auto event = d.Add(path.c_str());
  const eventRecord& r = event->record;
  // 2047 bytes fit beside the terminator, but that would split a three-byte character; 682 whole
  // characters make 2046.
  EXPECT_EQ(std::string(r.szMediaLocator), locator.substr(0, 2046));
  EXPECT_EQ(std::string(r.szFullPath), path.substr(0, 2047));
  EXPECT_EQ(std::string(r.szChannelFileName), std::string(2047, 'n'));
  EXPECT_EQ(std::string(r.szClipName), std::string(2047, 'c'));
  const std::string text = log.LogText();
  EXPECT_NE(text.find("szMediaLocator cut from 4095 to 2046 bytes"), std::string::npos);
  EXPECT_NE(text.find("szFullPath cut from " + std::to_string(path.size()) + " to 2047 bytes"), std::string::npos);
  EXPECT_NE(text.find("szChannelFileName cut from 2104 to 2047 bytes"), std::string::npos);
  EXPECT_NE(text.find("szClipName cut from 3000 to 2047 bytes"), std::string::npos);

  // A mob ID text that does not fit the 260-byte media file name.
  d.dst->SetMobIDString(std::string(300, '7'));
  auto second = d.Add();
  // 259 characters plus the terminator fill the 260 bytes.
  EXPECT_EQ(std::string(second->record.szMediaFileName), std::string(259, '7'));
}

}  // namespace
