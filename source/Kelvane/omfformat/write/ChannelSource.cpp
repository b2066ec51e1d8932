/*
 * Presents one channel of an interleaved source as a source of its own, counted in frames. Read
 * hands the request to a source that can pick channels itself; otherwise it fetches whole frames
 * and copies the channel out of them.
 */
#include "Kelvane/omfformat/write/OMFExportCopy.h"
#include "Kelvane/omfformat/write/SampleBytes.h"

ChannelSource::ChannelSource(SampleSource& interleaved, std::uint32_t channels, std::uint32_t channel,
                             std::uint32_t bytesPerSample)
    : m_source(interleaved), m_channels(channels ? channels : 1), m_channel(channel), m_bytesPerSample(bytesPerSample) {}

bool ChannelSource::Read(std::uint32_t count, std::uint8_t* buffer, std::uint32_t index, std::uint32_t* read) {
  *read = 0;
  if (m_source.PicksChannels()) return m_source.ReadChannel(m_channels, m_channel, count, buffer, index, read);
  const std::uint64_t samples = std::uint64_t{count} * m_channels;
  const std::uint64_t first = std::uint64_t{index} * m_channels;
  // The source takes 32-bit counts and positions. With two channels, frame 2147483648 would start
  // at sample 4294967296, which does not fit, so the read fails with nothing read.
  if (samples > 0xFFFFFFFFu || first > 0xFFFFFFFFu) return false;
  m_frames.resize(static_cast<std::size_t>(samples * m_bytesPerSample));
  std::uint32_t got = 0;
  if (!m_source.Read(static_cast<std::uint32_t>(samples), m_frames.data(), static_cast<std::uint32_t>(first), &got))
    return false;
  // A frame cut by the end of the file is not a whole frame of the channel.
  const std::uint32_t frames = got / m_channels;
  CopyChannelSamples(buffer, m_frames.data(), frames, m_channels, m_channel, m_bytesPerSample);
  *read = frames;
  return true;
}

std::uint64_t ChannelSource::Held() const { return m_source.Held() / m_channels; }
std::uint64_t ChannelSource::Declared() const { return m_source.Declared() / m_channels; }
void ChannelSource::Close() { m_source.Close(); }
