// The write half's part in closing a stream.
#pragma once

#include "omfi/OMMedia.h"

namespace media {

// Writes what the stream still holds and finishes its media objects (descriptor, tracks).
omfErr_t FinishWrite(ToolkitMedia* media);

}  // namespace media
