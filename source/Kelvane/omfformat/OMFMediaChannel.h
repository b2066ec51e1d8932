// The reader's media objects and channels as the composition side sees them: a clip finds its
// channel in the media records and reads these members to make its event. The media engine
// derives the concrete classes (embedded and external media) and fills them in its media pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"
#include "common/MediaInterfaces.h"
#include "omfi/OMTypes.h"

class COMFMediaChannel : public IMediaChannel {
 public:
  ~COMFMediaChannel() override { delete m_pDestChannel; }

  ToolkitObject m_hFileMob = nullptr;      // the source mob of the media: names and locators
  IMediaChannel* m_pDestChannel = nullptr;  // the destination channel; owned
  std::int32_t m_nSubChannels = 1;          // 2 for stereo media
  mediaMetrics m_metrics;
  std::string m_strMediaFile;    // path of the audio file the clip plays
  std::string m_strLocatorPath;  // locator path of external media
};

// One master mob; owns its channels.
class COMFMediaObject : public IMediaObject {
 public:
  ~COMFMediaObject() override {
    for (COMFMediaChannel* channel : m_channels) delete channel;
  }

  std::vector<COMFMediaChannel*> m_channels;
};
