#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Kelvane/omfformat/write/SampleBytes.h"

namespace {

// Every channel of frames of each size comes out whole, in word-sized runs and the frames left
// over, as stored and turned; the source is exactly as long as its frames.
TEST(SampleBytes, ChannelOfInterleavedFrames) {
  for (std::uint32_t size : {2u, 3u, 4u}) {
    for (std::uint32_t channels : {1u, 2u, 6u}) {
      for (std::size_t frames : {1u, 7u, 37u, 1000u}) {
        std::vector<std::uint8_t> from(frames * channels * size);
        for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
          SCOPED_TRACE(testing::Message() << size << " bytes, channel " << channel << " of " << channels << ", "
                                          << frames << " frames");
          // Exactly as long as the channel: a pick that writes past it shows under the sanitizers.
          std::vector<std::uint8_t> got(frames * size), turned(frames * size);
          CopyChannelSamples(got.data(), from.data(), frames, channels, channel, size);
          CopyChannelSamplesTurned(turned.data(), from.data(), frames, channels, channel, size);
          for (std::size_t f = 0; f < frames; ++f)
            for (std::uint32_t b = 0; b < size; ++b) {
              ASSERT_EQ(got[f * size + b], from[(f * channels + channel) * size + b]);
              ASSERT_EQ(turned[f * size + b], from[(f * channels + channel) * size + size - 1 - b]) << "turned";
            }
        }
      }
    }
  }
}

}  // namespace
