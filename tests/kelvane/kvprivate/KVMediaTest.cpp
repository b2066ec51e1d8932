/*
 * Tests how the destination's media objects and channels take lengths, rates, names and flags from
 * the reader's objects, and how a channel writes its media file. Most of the media tests build a
 * fake source, pass it through HandOver and then compare the destination's values with the
 * source's. The format is shared state in this: rates found by an import end up in its private
 * part and are taken by compositions made later. ImportFrom is the turning point, since mob IDs,
 * the final channel count and the rates are settled there. The last three tests drive a lone
 * channel without a source, in the order create, write, close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "FakeReader.h"
#include "Kelvane/KVPrivate.h"
#include "os/os_services.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// Bytes per sample are rounded up to whole bytes: 16 bits give 2, 24 give 3, and 12 would give (12
// + 7) / 8 = 2.
mediaMetrics Metrics(std::uint32_t rate, std::uint16_t bits, std::uint32_t samples, std::uint32_t channels = 1) {
  mediaMetrics m;
  m.nSampleRate = rate;
  m.nBitsPerSample = bits;
  m.nBytesPerSample = static_cast<std::uint16_t>((bits + 7) / 8);
  m.nChannels = channels;
  m.nSamples = samples;
  return m;
}

// The media pass of one master mob as the reader runs it: a destination media object, one
// destination channel per source channel with the negated reader flag, then ImportFrom.
CKVMediaObject* HandOver(CKVFormat& format, fake::MediaObject& source, const int* readerFlags = nullptr) {
  auto* object = static_cast<CKVMediaObject*>(format.CreateMediaObject(&source, "C:\\assets\\"));
  // The source now owns the object. Tests declare the format before the source, so the source and
  // its destinations are destroyed while the format still exists.
  source.destination = object;
  for (std::size_t i = 0; i < source.channels.size(); ++i) {
    int readerFlag = readerFlags ? readerFlags[i] : 0;
    // Without a flag array each reader flag counts as 0, so each channel arrives with flag 1. A
    // given array needs one entry per channel.
    source.channels[i]->destination = object->AddChannel(source.channels[i].get(), nullptr, readerFlag ? 0 : 1);
  }
  // A source without channels is not imported here; a test that wants its rates read calls
  // ImportFrom itself.
  if (!source.channels.empty()) object->ImportFrom();
  return object;
}

// Valid only once the channel has a destination from AddChannel. The result belongs to the source
// channel and must not be deleted.
CKVMediaChannel* Dest(fake::MediaObject& source, std::size_t i) {
  return static_cast<CKVMediaChannel*>(source.channels[i]->destination);
}

TEST(KVMedia, LengthsAreKeptInUnitsOf16RoundedUp) {
  struct Case {
    double samples;
    std::int32_t units;
  };
  // 100001 / 16 is just over 6250 and rounds up to 6251, and a single sample already takes a whole
  // unit. Negative and NaN lengths become 0, while 1e12 / 16 is beyond 32 bits and stops at the
  // largest signed value.
  const Case cases[] = {{100000, 6250}, {100001, 6251}, {0, 0}, {1, 1}, {-1, 0}, {std::nan(""), 0}, {1e12, 2147483647}};
  for (const Case& c : cases) {
    CKVFormat format;
    fake::MediaObject source;
    source.length = c.samples;
    source.numChannels = 1;
    source.NewChannel().length = c.samples;
    CKVMediaObject* object = HandOver(format, source);
    EXPECT_EQ(object->m_nLength16, c.units) << c.samples;
    // GetLength answers in units of 16, not in samples, on the object and on its channels alike.
    EXPECT_EQ(object->GetLength(), c.units) << c.samples;
    EXPECT_EQ(Dest(source, 0)->GetLength(), c.units) << c.samples;
  }
}

TEST(KVMedia, ChannelsAreNumberedAndDescribedFromTheirSources) {
  CKVFormat format;
  fake::MediaObject source;
  source.name = "Take 4";
  source.numChannels = 5;  // what the source object says wins over the channels added
  source.bitsPerSample = 24;
  const char* ids[] = {"551-1234-5", "551-1234-6", "551-1234-7"};
  for (const char* id : ids) {
    fake::Channel& c = source.NewChannel();
    c.mobID = id;
    c.name = std::string("ch ") + id;
    c.length = 32;
    c.bitsPerSample = 24;
    c.metrics = Metrics(48000, 24, 32);
  }
  const int readerFlags[] = {0, 1, 0};  // the second channel's media is an external file
  CKVMediaObject* object = static_cast<CKVMediaObject*>(format.CreateMediaObject(&source, "C:\\assets\\"));
  source.destination = object;
  for (int i = 0; i < 3; ++i) {
    source.channels[i]->destination = object->AddChannel(source.channels[i].get(), nullptr, readerFlags[i] ? 0 : 1);
    // Until ImportFrom runs, the count is simply the number of channels added so far; afterwards
    // it is the 5 the source claims, although only 3 channels exist.
    EXPECT_EQ(object->GetNumChannels(), static_cast<std::uint32_t>(i + 1));
  }
  EXPECT_EQ(object->m_channels.count, 3u);
  EXPECT_EQ(Dest(source, 0)->GetMobIDString(), "");  // mob IDs arrive with ImportFrom

  EXPECT_EQ(object->ImportFrom(), 5u);
  EXPECT_EQ(object->GetNumChannels(), 5u);
  EXPECT_EQ(object->GetName(), "Take 4");
  EXPECT_EQ(object->GetBitsPerSample(), 24u);
  EXPECT_EQ(object->m_strAssetFolder, "C:\\assets\\");
  for (std::size_t i = 0; i < 3; ++i) {
    CKVMediaChannel* d = Dest(source, i);
    EXPECT_EQ(d->GetChannelNumber(), i + 1);
    // The destination keeps a pointer to its source channel, not a copy of it, so the source must
    // stay alive while it is in use.
    EXPECT_EQ(d->m_pSourceChannel, source.channels[i].get());
    EXPECT_EQ(d->m_pMediaObject, object);
    EXPECT_EQ(d->GetMobIDString(), ids[i]);
    EXPECT_EQ(d->GetName(), source.channels[i]->name);
    EXPECT_EQ(d->GetBitsPerSample(), 24u);
    // 32 samples are 2 units of 16.
    EXPECT_EQ(d->GetLength(), 2.0);
    EXPECT_EQ(d->GetFlag(), readerFlags[i] ? 0 : 1) << i;
    mediaMetrics m;
    d->GetMetrics(&m);
    EXPECT_EQ(m.nSamples, 32u);
    EXPECT_EQ(m.nBitsPerSample, 24u);
  }
  // Names and folder are the reader's to hand over; a new channel has none.
  EXPECT_EQ(Dest(source, 0)->GetTrackName(), "");
  EXPECT_EQ(Dest(source, 0)->GetSourceName(), "");
  Dest(source, 0)->m_strSourceNameCopy = "Take 4.wav";
  EXPECT_EQ(Dest(source, 0)->GetSourceName(), "Take 4.wav");

  // The destination reads and writes no samples of its own.
  CKVMediaChannel* d = Dest(source, 0);
  char buffer[8] = {};
  d->OpenMedia();
  EXPECT_EQ(d->ReadSamples(4, buffer), 0u);
  d->CloseMedia();
}

TEST(KVMedia, RatesOfTheChannelsBecomeTheObjectsAndTheFormats) {
  struct Case {
    std::uint32_t firstRate, lastRate;
    std::uint32_t object100;
  };
  // Where the channels disagree, the last one decides: 44100 followed by 48000 gives 4800000, and
  // the reverse order gives 4410000.
  const Case cases[] = {{48000, 48000, 4800000}, {44100, 44100, 4410000}, {44100, 48000, 4800000}, {48000, 44100, 4410000}};
  for (const Case& c : cases) {
    CKVFormat format;
    fake::MediaObject source;
    source.rateNum = 96000;  // not asked: the channels have a rate
    source.NewChannel().metrics = Metrics(c.firstRate, 16, 10);
    source.NewChannel().metrics = Metrics(c.lastRate, 16, 10);
    CKVMediaObject* object = HandOver(format, source);
    std::uint32_t n = 0, d = 0;
    // The pair written out is the rate in hundredths over 100, so 4800000 / 100 returns 48000.0.
    EXPECT_EQ(object->GetSampleRate(&n, &d), c.object100 / 100.0);
    EXPECT_EQ(n, c.object100);
    EXPECT_EQ(d, 100u);
    EXPECT_EQ(object->GetSampleRate100(), c.object100);
    EXPECT_EQ(object->GetSampleRateInt(), c.object100 / 100);
    EXPECT_EQ(format.m_pFormatPrivate->m_nSampleRate100, c.object100);

    // Each channel keeps its own rate.
    std::uint32_t cn = 0, cd = 0;
    // The first channel answers 44100 even in the case where the object and format took 48000 from
    // the last one.
    EXPECT_EQ(Dest(source, 0)->GetSampleRate(&cn, &cd), static_cast<double>(c.firstRate));
    EXPECT_EQ(cn, c.firstRate * 100);
    EXPECT_EQ(cd, 100u);
    // A channel accepts null pointers and still returns its rate; the object's GetSampleRate
    // instead returns 0.0 when one pointer is missing.
    EXPECT_EQ(Dest(source, 0)->GetSampleRate(nullptr, nullptr), static_cast<double>(c.firstRate));

    // Compositions made from now on take the rate.
    fake::Composition comp;
    auto* composition = static_cast<CKVComposition*>(format.CreateComposition(&comp, "", ""));
    EXPECT_EQ(composition->m_nSampleRate100, c.object100);
  }
}

// With no channels to ask, 48000 / 1 from the source object goes to the format as 4800000, while
// the object's own rate stays 0. HandOver skips ImportFrom for an empty source, so the call below
// is the first.
TEST(KVMedia, ObjectWithoutChannelsTakesTheSourceObjectsRate) {
  CKVFormat format;
  fake::MediaObject source;
  source.rateNum = 48000;
  source.rateDen = 1;
  CKVMediaObject* object = HandOver(format, source);
  EXPECT_EQ(object->ImportFrom(), 0u);  // nothing to convert
  EXPECT_EQ(object->GetSampleRate100(), 0u);
  EXPECT_EQ(format.m_pFormatPrivate->m_nSampleRate100, 4800000u);
}

// The object's GetSampleRate needs both pointers. With one missing it returns 0.0 and leaves the
// other value as it was, although the rate itself is known.
TEST(KVMedia, SampleRateWithANullPointerWritesNothing) {
  CKVFormat format;
  fake::MediaObject source;
  source.NewChannel().metrics = Metrics(48000, 16, 10);
  CKVMediaObject* object = HandOver(format, source);
  std::uint32_t n = 7, d = 7;
  EXPECT_EQ(object->GetSampleRate(&n, nullptr), 0.0);
  EXPECT_EQ(object->GetSampleRate(nullptr, &d), 0.0);
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(d, 7u);
}

TEST(KVMedia, EditRateInHundredthsAndZeroDenominatorsLeaveValuesAlone) {
  struct Case {
    std::uint32_t num, den;
    std::uint32_t editRate100;  // after a first import at 25/1 (2500)
  };
  // The rate is the numerator times 100 divided by the denominator, fraction dropped: 3000000 /
  // 1001 gives 2997. A denominator of 0xFFFFFFFF acts as -1, so 200 becomes -200. In the last row
  // 536870912 times 100 leaves 0x80000000 in 32 bits, and dividing that by -1 gives 2147483648,
  // one more than a signed value can hold.
  const Case cases[] = {
      {25, 1, 2500},
      {30000, 1001, 2997},
      {2997, 100, 2997},
      {0, 0, 2500},                                   // left as it was
      {1, 0, 2500},                                   // left as it was
      {2, 0xFFFFFFFFu, static_cast<std::uint32_t>(-200)},  // a negative divisor in 32-bit signed division
      {536870912u, 0xFFFFFFFFu, 0x80000000u},         // the one quotient that does not fit: wraps
  };
  for (const Case& c : cases) {
    CKVFormat format;
    fake::MediaObject source;
    source.rateNum = 44100;
    source.rateDen = 1;
    CKVMediaObject* object = HandOver(format, source);
    // HandOver did not import, as there are no channels. This first import sets the 2500 and
    // 4410000 that the zero-denominator cases must leave alone.
    object->ImportFrom();
    ASSERT_EQ(object->m_nEditRate100, 2500u);
    source.editNum = c.num;
    source.editDen = c.den;
    // A zero sample-rate denominator keeps the rate the format has.
    source.rateNum = 48000;
    // The numerator changes to 48000 at the same time, so a rate taken over in spite of the zero
    // denominator would show as something other than 4410000.
    source.rateDen = 0;
    object->ImportFrom();
    EXPECT_EQ(object->m_nEditRate100, c.editRate100) << c.num << "/" << c.den;
    EXPECT_EQ(format.m_pFormatPrivate->m_nSampleRate100, 4410000u) << c.num << "/" << c.den;
    std::uint32_t n = 0, d = 0;
    EXPECT_EQ(object->GetEditRate(&n, &d), c.editRate100 / 100.0);
    EXPECT_EQ(n, c.editRate100);
    EXPECT_EQ(d, 100u);
    // Unlike GetSampleRate on the same object, GetEditRate still returns its value when given no
    // pointers.
    EXPECT_EQ(object->GetEditRate(nullptr, nullptr), c.editRate100 / 100.0);
  }
}

TEST(KVMedia, ObjectWithoutSourceOnlyCountsItsChannels) {
  CKVFormat format;
  // No fake source exists to own the results, so the test holds them itself. Declared after the
  // format, both are deleted before it.
  std::unique_ptr<IMediaObject> object(format.CreateMediaObject(nullptr, nullptr));
  std::unique_ptr<IMediaChannel> channel(object->AddChannel(nullptr, nullptr, 1));
  EXPECT_EQ(object->ImportFrom(), 1u);
  EXPECT_EQ(object->GetName(), "");
  EXPECT_EQ(format.m_pFormatPrivate->m_nSampleRate100, kKvDefaultSampleRate100);
  EXPECT_EQ(channel->GetChannelNumber(), 1u);
  EXPECT_EQ(channel->GetFlag(), 1);
  EXPECT_EQ(channel->GetName(), "");
  object->Close();
}

// The channel's write operations make a file that the AIFF reader takes back.
TEST(KVMediaChannel, WritesItsMediaFileIntoTheMediaFolder) {
  LogCapture log;
  TempDir dir;
  // The folder ends in a separator because the channel puts the file name directly after it, with
  // nothing in between.
  const std::string folder = dir.path() + os::kPathSeparator;
  const std::string target = folder + "551-1234-5.aif";
  // The final byte comparison fails if this older content is not fully replaced.
  ASSERT_TRUE(WriteWholeFile(target, "an older file of that name"));

  // Bytes of a 16-bit stereo AIFC file with a known ramp of samples, made by the AIFF writer.
  const std::uint32_t samples = 10000;
  const std::string reference = dir.File("reference.aif");
  mediaMetrics m = Metrics(48000, 16, samples, 2);
  std::string pcm;
  // Each value goes in high byte first, as AIFF stores it: sample 300 becomes 0x01, 0x2C. The
  // 10000 samples make 20000 bytes, so the count covers both channels together.
  for (std::uint32_t i = 0; i < samples; ++i) {
    pcm += static_cast<char>(i >> 8);
    pcm += static_cast<char>(i);
  }
  {
    CAIFFormat* writer = CreateAIFFfile(reference.c_str(), &m);
    ASSERT_NE(writer, nullptr);
    ASSERT_FALSE(AifFailed(writer->WriteSamples(samples, pcm.data(), 0)));
    writer->Close();
    delete writer;
  }
  const std::string bytes = ReadWholeFile(reference);
  // Checks the reference first, so that a later mismatch points to the channel and not to the
  // writer.
  ASSERT_EQ(bytes.size(), kAifcHeaderBytes + pcm.size());

  CKVMediaChannel channel(1, nullptr, nullptr);
  channel.m_strMediaFolder = folder;
  channel.SetMobIDString("551-1234-5");
  // The return value is 0 here and also when the file cannot be created; whether a file is open
  // shows only in WriteMediaData, which returns 1 or 0.
  EXPECT_EQ(channel.CreateMediaFile(), 0);
  // Uneven pieces, as a converter's buffers would hand them over.
  for (std::size_t at = 0; at < bytes.size(); at += 4093) {
    // 4093 is odd, so pieces also end in the middle of a 16-bit sample. The last piece is cut to
    // the bytes that remain, since reading a full 4093 would run past the end.
    auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(4093, bytes.size() - at));
    ASSERT_EQ(channel.WriteMediaData(piece, bytes.data() + at), 1);
  }
  channel.CloseMediaFile();
  EXPECT_EQ(channel.WriteMediaData(2, "xx"), 0);  // closed
  channel.CloseMediaFile();                       // twice is harmless

  EXPECT_EQ(ReadWholeFile(target), bytes);
  CAIFFormat* reader = OpenAIFFfile(target.c_str());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->nChannels, 2);
  EXPECT_EQ(reader->nBitsPerSample, 16);
  EXPECT_EQ(reader->nSampleRate, 48000u);
  EXPECT_EQ(reader->nTotalSamples, samples);
  std::string back(pcm.size(), '\0');
  std::uint32_t read = 0;
  EXPECT_FALSE(AifFailed(reader->ReadSamples(samples, back.data(), 0, &read)));
  EXPECT_EQ(read, samples);
  EXPECT_EQ(back, pcm);
  reader->Close();
  delete reader;
}

// A failed create leaves the channel usable but closed: writes return 0, closing does no harm, and
// the log gets both the error and the full path.
TEST(KVMediaChannel, MediaFileThatCannotBeCreatedIsLoggedAndRefusesWrites) {
  LogCapture log;
  TempDir dir;
  CKVMediaChannel channel(1, nullptr, nullptr);
  EXPECT_EQ(channel.WriteMediaData(2, "xx"), 0);  // nothing created yet
  // Only the path is built; the folder is not made, and that is what makes the create fail.
  const std::string folder = dir.File("no such folder") + os::kPathSeparator;
  channel.m_strMediaFolder = folder;
  channel.SetMobIDString("551-1234-5");
  EXPECT_EQ(channel.CreateMediaFile(), 0);
  EXPECT_EQ(channel.WriteMediaData(2, "xx"), 0);
  channel.CloseMediaFile();
  const std::string text = log.LogText();
  EXPECT_NE(text.find("CreateFile returned error="), std::string::npos);
  EXPECT_NE(text.find("The file name is:\r\n" + folder + "551-1234-5.aif\r\n"), std::string::npos);
}

// Covers a channel never closed by its user, and a second create on a channel whose file is still
// open.
TEST(KVMediaChannel, ChannelLeftOpenClosesItsFileWhenDeleted) {
  TempDir dir;
  {
    auto channel = std::make_unique<CKVMediaChannel>(1, nullptr, nullptr);
    channel->m_strMediaFolder = dir.path() + os::kPathSeparator;
    channel->SetMobIDString("1-2-3");
    channel->CreateMediaFile();
    ASSERT_EQ(channel->WriteMediaData(4, "FORM"), 1);
    channel->CreateMediaFile();  // again: the first handle is closed, the file started anew
    ASSERT_EQ(channel->WriteMediaData(3, "abc"), 1);
  }
  // Written through and closed: the file can be replaced and its folder removed.
  EXPECT_EQ(ReadWholeFile(dir.File("1-2-3.aif")), "abc");
  // On Windows, deleting can fail while a handle is still open, so success here also shows that
  // the destructor closed the file.
  EXPECT_EQ(DeleteFile(dir.File("1-2-3.aif").c_str()), 1);
}

}  // namespace
