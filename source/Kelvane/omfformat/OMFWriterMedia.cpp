#include "Kelvane/omfformat/OMFWriterMedia.h"

namespace {

// The toolkit of this build has no media writing yet: every call answers that no codec is
// loaded, so an embedding export fails at its first stream and a reference export describes
// its sources from the event fields alone.
constexpr omfErr_t kNoCodec = 84;

omfErr_t NoSoundMedia(ToolkitFile*, ToolkitObject, ToolkitObject, Rational, std::int32_t, ToolkitMedia**) {
  return kNoCodec;
}
omfErr_t NoWrite(ToolkitMedia*, std::int64_t, const void*) { return kNoCodec; }
omfErr_t NoClose(ToolkitMedia*) { return kNoCodec; }
omfErr_t NoLink(ToolkitFile*, ToolkitObject, const char*, std::int32_t) { return kNoCodec; }
omfErr_t NoRawOpen(const char*, std::int32_t, ToolkitSession*, ToolkitFile**) { return kNoCodec; }
omfErr_t NoFill(ToolkitFile*, ToolkitObject, ToolkitFile*) { return kNoCodec; }

const WriterMediaCalls kToolkitCalls = {NoSoundMedia, NoWrite, NoClose, NoLink, NoRawOpen, NoFill};
const WriterMediaCalls* g_calls = &kToolkitCalls;

}  // namespace

const WriterMediaCalls& GetWriterMediaCalls() { return *g_calls; }

void SetWriterMediaCalls(const WriterMediaCalls* calls) { g_calls = calls ? calls : &kToolkitCalls; }
