// The copy of a source file's samples into an embedded media stream.
#pragma once

#include <cstdint>
#include <vector>

#include "os/os_services.h"

struct COMFExportState;
struct ToolkitMedia;

// Samples of a source file, read by sample index into little-endian order.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // False on a read error; `read` 0 at the end of the samples.
  virtual bool Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) = 0;
  // Samples the file holds.
  virtual std::uint64_t Held() const = 0;
  // Samples the file's own header says it has; a file holding fewer was cut short.
  virtual std::uint64_t Declared() const = 0;
  virtual void Close() = 0;
  // The file the samples are read from, as it is now; false when there is none to tell.
  virtual bool Stamp(os::FileStamp* /*stamp*/) const { return false; }
  // True when Read gives the samples big-endian, as the AIFC stream stores them, to go in
  // untouched; otherwise they are little-endian.
  virtual bool StreamOrder() const { return false; }
  // Sources that can pick one channel out of the file's interleaved frames themselves answer
  // ReadChannel: `count` frames from frame `index`, in the order Read gives, `read` in whole
  // frames.
  virtual bool PicksChannels() const { return false; }
  virtual bool ReadChannel(std::uint32_t /*channels*/, std::uint32_t /*channel*/, std::uint32_t /*count*/,
                           std::uint8_t* /*buffer*/, std::uint32_t /*index*/, std::uint32_t* read) {
    *read = 0;
    return false;
  }
  // Sources that can put their samples straight into the stream, in its own order (16- or
  // 24-bit big-endian), answer FillsStream; FillStream then does what Read does, into that
  // order, and FillStreamChannel what ReadChannel does. The copy touches each sample once.
  virtual bool FillsStream() const { return false; }
  virtual bool FillStream(std::uint32_t count, std::uint8_t* room, std::uint32_t index, std::uint32_t* read) {
    return FillStreamChannel(1, 0, count, room, index, read);
  }
  virtual bool FillStreamChannel(std::uint32_t /*channels*/, std::uint32_t /*channel*/, std::uint32_t /*count*/,
                                 std::uint8_t* /*room*/, std::uint32_t /*index*/, std::uint32_t* read) {
    *read = 0;
    return false;
  }
};

// One channel of an interleaved source, read by frame: each sample of the channel comes out in
// frame order, as a mono source would give it.
class ChannelSource : public SampleSource {
 public:
  ChannelSource(SampleSource& interleaved, std::uint32_t channels, std::uint32_t channel, std::uint32_t bytesPerSample);
  bool Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) override;
  std::uint64_t Held() const override;
  std::uint64_t Declared() const override;
  void Close() override;
  bool StreamOrder() const override { return m_source.StreamOrder(); }
  bool FillsStream() const override { return m_source.FillsStream(); }
  bool FillStream(std::uint32_t count, std::uint8_t* room, std::uint32_t index, std::uint32_t* read) override {
    return m_source.FillStreamChannel(m_channels, m_channel, count, room, index, read);
  }

 private:
  SampleSource& m_source;
  std::uint32_t m_channels, m_channel, m_bytesPerSample;
  std::vector<std::uint8_t> m_frames;
};

// Copies up to the current record's nMediaLength samples in blocks of the buffer's size (whole
// samples of 16 or 24 bits). True when every sample the source's header declares went in (the
// source may then be deleted); false when the source holds fewer. A failed read, a source that
// stops short of its own end, or a failed write takes the writer's closing exit.
bool CopySamples(COMFExportState& st, SampleSource& source, ToolkitMedia* media, std::vector<std::uint8_t>& buffer);
