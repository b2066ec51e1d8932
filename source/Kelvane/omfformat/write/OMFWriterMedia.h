// The toolkit's media calls that the writer makes, behind one table so that a run can be given
// other ones (tests count what is written, or make a call fail).
#pragma once

#include <cstdint>

#include "omfi/OMToolkit.h"

struct ToolkitMedia;

struct WriterMediaCalls {
  // An AIFC media stream of one channel on the master and file mob.
  omfErr_t (*soundMediaCreate)(ToolkitFile* file, ToolkitObject master, ToolkitObject fileMob, Rational rate,
                               std::int32_t bitsPerSample, ToolkitMedia** media);
  // Appends `count` little-endian samples.
  omfErr_t (*writeDataSamples)(ToolkitMedia* media, std::int64_t count, const void* buffer);
  // Appends `count` samples as the stream stores them (big-endian).
  omfErr_t (*writeRawDataSamples)(ToolkitMedia* media, std::int64_t count, const void* buffer);
  omfErr_t (*mediaHandleClose)(ToolkitMedia* media);
  omfErr_t (*fileMobLinkRawFile)(ToolkitFile* file, ToolkitObject fileMob, const char* path, std::int32_t pathSize);
  omfErr_t (*rawMediaFileOpen)(const char* path, std::int32_t pathSize, ToolkitSession* session, ToolkitFile** raw);
  omfErr_t (*codecFillDescriptor)(ToolkitFile* file, ToolkitObject fileMob, ToolkitFile* raw);
  // Room for `count` samples at the end of the stream, filled in its own (big-endian) order, and
  // the commit of the first `filled` of them.
  omfErr_t (*sampleRoom)(ToolkitMedia* media, std::int64_t count, void** room);
  omfErr_t (*commitSamples)(ToolkitMedia* media, std::int64_t filled);
};

const WriterMediaCalls& GetWriterMediaCalls();
// Null puts the toolkit's own calls back.
void SetWriterMediaCalls(const WriterMediaCalls* calls);
