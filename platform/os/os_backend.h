// What the code shared by every system gives the backends: the file-call watcher of
// os_services.h (while none is installed each call costs one atomic load) and path pieces.
#pragma once

#include <string>

#include "os/os_services.h"

namespace os {

// The folder that holds `path`: "." for a bare name, the root (or drive root) for a file there.
std::string FolderOf(const std::string& path);

namespace watch {

// False (the last error set to kErrIoDevice) when the watcher fails the call.
bool Allow(FileCall call, const std::string& path, const std::string& to = std::string());
bool Allow(FileCall call, FileHandle h);
// A handle made for `path`, so that the calls on it name the file.
void Opened(FileHandle h, const std::string& path);
void Closed(FileHandle h);

}  // namespace watch
}  // namespace os
