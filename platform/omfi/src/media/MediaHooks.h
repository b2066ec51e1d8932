// The media layer's part in closing a file: streams still being written are finished (unless
// the file is being thrown away), every
// media handle of the file is released and stops being recognised.
#pragma once

struct ToolkitFile;

void ReleaseFileMedia(ToolkitFile* file, bool finishWrites);
