#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMedia.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/write/OMFExportCopy.h"
#include "Kelvane/omfformat/write/OMFExportState.h"
#include "support/LogCapture.h"

namespace {

// 16-bit samples counting up; reads fail from `failAt` on, or stop early at `stopAt` although
// the file claims `held`; its header declares `declared` (0: as many as it holds). With `fills`
// it puts them straight into the stream's room, big-endian.
class CountingSource : public SampleSource {
 public:
  std::uint32_t held = 0, stopAt = UINT32_MAX, failAt = UINT32_MAX, declared = 0;
  bool fills = false;
  bool Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) override {
    return Give(count, buffer, index, read, false);
  }
  bool FillsStream() const override { return fills; }
  bool FillStream(std::uint32_t count, std::uint8_t* room, std::uint32_t index, std::uint32_t* read) override {
    return Give(count, room, index, read, true);
  }
  bool Give(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read, bool bigEndian) {
    *read = 0;
    if (index >= failAt) return false;
    const std::uint32_t end = std::min({held, stopAt, index + count});
    for (std::uint32_t i = index; i < end; ++i) {
      buffer[2 * (i - index) + (bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(i & 0xFF);
      buffer[2 * (i - index) + (bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(i >> 8);
    }
    *read = end > index ? end - index : 0;
    return true;
  }
  std::uint64_t Held() const override { return held; }
  std::uint64_t Declared() const override { return declared ? declared : held; }
  void Close() override {}
};

TEST(SampleCopy, CompleteShortAndFailedCopies) {
  struct Case {
    const char* name;
    std::uint32_t mediaLength, held, stopAt, failAt, declared;
    bool fatal, complete;
    std::vector<std::int64_t> blocks;
  } cases[] = {
      {"whole file in blocks", 12000, 12000, UINT32_MAX, UINT32_MAX, 0, false, true, {5040, 5040, 1920}},
      {"file ends before the media length", 12000, 6000, UINT32_MAX, UINT32_MAX, 0, false, true, {5040, 960}},
      {"file cut short of its header", 12000, 6000, UINT32_MAX, UINT32_MAX, 12000, false, false, {5040, 960}},
      {"media length shorter than the file", 5040, 12000, UINT32_MAX, UINT32_MAX, 0, false, false, {5040}},
      {"read error on the second block", 12000, 12000, UINT32_MAX, 5040, 0, true, false, {5040}},
      {"reads stop before the file's own end", 12000, 12000, 7000, UINT32_MAX, 0, true, false, {5040, 1960}},
  };
  for (const bool fills : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fills ? ", into the room" : ", through the buffer"));
      LogCapture log;
      FakeMedia media;
      ToolkitMedia* stream = nullptr;
      GetWriterMediaCalls().soundMediaCreate(nullptr, nullptr, nullptr, Rational{48000, 1}, 16, &stream);
      COMFFormat format;
      CKvOmf omf;
      eventRecord record;
      record.nBitsPerSample = 16;
      record.nMediaLength = static_cast<std::int32_t>(c.mediaLength);
      COMFExportState st;
      st.abortFlag = &format.m_bAborted;
      st.omf = &omf;
      st.record = &record;
      CountingSource source;
      source.held = c.held;
      source.stopAt = c.stopAt;
      source.failAt = c.failAt;
      source.declared = c.declared;
      source.fills = fills;
      std::vector<std::uint8_t> buffer(10080);
      bool fatal = false;
      try {
        EXPECT_EQ(CopySamples(st, source, stream, buffer), c.complete);
      } catch (const WriterClosingExit& exit) {
        fatal = true;
        EXPECT_FALSE(exit.cancel);
      }
      EXPECT_EQ(fatal, c.fatal);
      EXPECT_EQ(media.streams.at(0).blocks, c.blocks);
      if (fatal) {
        EXPECT_NE(log.LogText().find("Fatal Error"), std::string::npos);
      }
      // The bytes went in as read, in order, and in the order the path hands them over.
      const FakeStream& stream0 = media.streams.at(0);
      EXPECT_EQ(stream0.filled, fills && !c.blocks.empty());
      const std::string& bytes = stream0.bytes;
      const std::size_t low = fills ? 1 : 0;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::size_t value =
            static_cast<std::uint8_t>(bytes[i + low]) | static_cast<std::uint8_t>(bytes[i + 1 - low]) << 8;
        ASSERT_EQ(value, (i / 2) & 0xFFFF);
      }
    }
  }
}

// One channel of an interleaved source comes out whole and in frame order; a frame cut by the
// end of the file is left out, and the channel's counts are frames.
TEST(SampleCopy, ChannelOfInterleavedSource) {
  CountingSource interleaved;
  interleaved.held = 3 * 7 + 2;  // seven whole frames of three channels and a cut one
  interleaved.declared = 3 * 10;
  for (std::uint32_t channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    ChannelSource source(interleaved, 3, channel, 2);
    EXPECT_EQ(source.Held(), 7u);
    EXPECT_EQ(source.Declared(), 10u);
    std::uint8_t buffer[40] = {};
    std::uint32_t read = 0;
    ASSERT_TRUE(source.Read(20, buffer, 1, &read));
    ASSERT_EQ(read, 6u);
    for (std::uint32_t f = 0; f < read; ++f) {
      const std::uint32_t value = buffer[2 * f] | buffer[2 * f + 1] << 8;
      EXPECT_EQ(value, (f + 1) * 3 + channel);
    }
  }
}

}  // namespace
