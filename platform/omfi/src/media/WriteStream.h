// What a media stream open for writing keeps until its close finishes the media objects.
#pragma once

#include "media/MediaState.h"

struct ToolkitMedia::WriteStream {
  ToolkitObject masterMob = nullptr;
  ToolkitObject fileMob = nullptr;
  ToolkitObject descriptor = nullptr;
  std::uint32_t value = bento::kNone;  // the audio file image being appended to
  std::uint32_t rate = 0;              // whole samples per second, for the headers
  omfLength_t written = 0;             // frames
};
