// What a media stream open for writing keeps until its close finishes the media objects.
#pragma once

#include "media/MediaState.h"

struct ToolkitMedia::WriteStream {
  ToolkitObject masterMob = nullptr;
  ToolkitObject fileMob = nullptr;
};
