// The media layer's part in closing a file: streams still being written are finished (unless
// the file is being thrown away), every
// media handle of the file is released and stops being recognised.
#pragma once

struct ToolkitFile;
struct ToolkitSession;

void ReleaseFileMedia(ToolkitFile* file, bool finishWrites);
// Frees the raw-file handles of a session (its media layer's release).
void ReleaseRawMediaFiles(ToolkitSession* session);
