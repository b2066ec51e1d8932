/*
 * Keeps the one shared pointer to the media call table in use, the toolkit's own until another is
 * set.
 */
#include "Kelvane/omfformat/write/OMFWriterMedia.h"

#include "omfi/OMMedia.h"
#include "omfi/OMToolkitWrite.h"

namespace {

const WriterMediaCalls kToolkitCalls = {omfmSoundMediaCreate,   omfmWriteDataSamples, omfmWriteRawDataSamples,
                                        omfmMediaHandleClose,   omfmFileMobLinkRawFile, omfsRawMediaFileOpen,
                                        omfmCodecFillDescriptor, omfmSampleRoom,         omfmCommitSamples};
const WriterMediaCalls* g_calls = &kToolkitCalls;

}  // namespace

const WriterMediaCalls& GetWriterMediaCalls() { return *g_calls; }

// Only the pointer is kept, so the caller's table must outlive its use.
void SetWriterMediaCalls(const WriterMediaCalls* calls) { g_calls = calls ? calls : &kToolkitCalls; }
