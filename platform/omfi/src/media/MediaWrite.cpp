// Write streams.
#include "media/MediaWriteHooks.h"
#include "media/WriteStream.h"

namespace media {

omfErr_t FinishWrite(ToolkitMedia*) { return OM_ERR_NONE; }

}  // namespace media
