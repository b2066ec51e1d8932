// File and path helpers on UTF-8 paths. The by-name functions log every failure as four lines:
// the operation with the system error number, the system's text, "The file name is:", the path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/os_services.h"

using FileHandle = os::FileHandle;
inline constexpr FileHandle kInvalidFileHandle = os::kInvalidHandle;

// A by-name path holds at most this many bytes (the long-path prefix takes the other 4 of 3999).
inline constexpr std::size_t kMaxPathBytes = 3995;

// Non-zero when the file was deleted.
int DeleteFile(const char* path);
// Deletes the files side by side on a few threads: the system frees a large file's cached pages
// as it deletes it, and for the sources of an embedded export one thread would take a good part
// of the copy's time. Failures are logged as DeleteFile logs them, in the order of `paths`.
void DeleteFiles(const std::vector<std::string>& paths);
// Opens an existing file for reading only, shared; the invalid handle on failure, with the
// system's error number in `*error` when asked (the failure's log lines have reset the last error).
FileHandle OpenExistingFile(const char* path, std::uint32_t* error = nullptr);
// The lines OpenExistingFile logs for a failure with that error, for a caller that already knows
// how opening the path ends.
void LogOpenExistingFailure(std::uint32_t error, const char* path);
// Deletes any file of that name and creates a new empty one for read and write. The handle is
// passed back in every case: callers test the handle, not the log.
FileHandle CreateFile(const char* path);
// One write at the handle's position; 1 on success, 0 otherwise (the system's text goes to the
// debugger output).
int WriteFileChecked(FileHandle h, const void* buffer, std::uint32_t count, std::uint32_t* written);
// Closes the handle; a null handle is ignored.
void CloseFileChecked(FileHandle h);
// Reads up to `count` bytes at the handle's position; end of file is success with fewer bytes.
bool ReadFileChecked(FileHandle h, void* buffer, std::uint32_t count, std::uint32_t* read);
// Moves the handle's position; false (last error set) when the system refuses.
bool SeekFileTo(FileHandle h, std::uint64_t position);
// Size in bytes of an open file; false (last error set) when the system cannot tell.
bool GetOpenFileSize(FileHandle h, std::uint64_t* size);
// Low 32 bits of the file's size; 0 when there is no such file.
std::uint32_t GetFileSizeByName(const char* path);
// name = base name and extension; folder = drive and directory with its trailing separator.
void SplitPath(const std::string& path, std::string* name, std::string* folder);
// True when the file system of `path` has at least needed + 100000 bytes free, or cannot be asked.
bool HasEnoughDiskSpace(std::uint64_t needed, const char* path);
