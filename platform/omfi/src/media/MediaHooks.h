// The media layer's part in closing a file: streams still being written are finished, every
// media handle of the file is released and stops being recognised.
#pragma once

struct ToolkitFile;

void ReleaseFileMedia(ToolkitFile* file);
