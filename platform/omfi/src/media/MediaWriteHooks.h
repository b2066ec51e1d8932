// The write half's part in closing a stream.
#pragma once

#include "media/AudioHeaders.h"
#include "omfi/OMMedia.h"

namespace media {

// Writes what the stream still holds and finishes its media objects (descriptor, tracks).
omfErr_t FinishWrite(ToolkitMedia* media);
// Rate, length, summary (the descriptor codec's own header), IsOMFI and the private bits and
// channel values of an AIFD or WAVD descriptor, from what a codec read or wrote.
omfErr_t FillDescriptor(ToolkitFile* file, ToolkitObject descriptor, const AudioLayout& layout, Rational rate,
                        omfLength_t frames, bool isOmfi);

}  // namespace media
