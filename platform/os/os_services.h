// The few operating-system services the plug-in and the toolkit use. Paths are UTF-8 text; the
// Windows backend turns them into "\\?\" wide paths, the POSIX backend passes the bytes through.
// Error numbers are Windows error numbers on both systems, kept per thread like the system's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os {

// A file handle: 0 means no file, -1 is the invalid handle; a valid handle is never 0.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = 0;
inline constexpr FileHandle kInvalidHandle = -1;

// Windows error numbers that surface in logs and results.
enum ErrorCode : std::uint32_t {
  kErrSuccess = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrNotEnoughMemory = 8,
  kErrWriteProtect = 19,
  kErrSharingViolation = 32,
  kErrHandleEof = 38,
  kErrFileExists = 80,
  kErrInvalidParameter = 87,
  kErrInvalidName = 123,
  kErrDiskFull = 112,
  kErrNegativeSeek = 131,
  kErrAlreadyExists = 183,
  kErrFilenameTooLong = 206,
  kErrFileTooLarge = 223,
  kErrIoDevice = 1117,
  kErrCantResolveFilename = 1921,
};

// Thread's last system error.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// The system's message text for an error number, without a trailing line break.
std::string ErrorText(std::uint32_t code);

// Debugger output. Without a sink installed the text is discarded, as it is on Windows when no
// debugger listens (the Windows backend also passes it to the system's debug-string service).
void DebugOutput(const char* text);
using DebugSink = std::function<void(const std::string&)>;
void SetDebugSink(DebugSink sink);  // empty sink: back to the default

// The user's per-user application-data folder (UTF-8, no trailing separator). An override set
// here replaces the system's answer (tests, the command-line host's --appdata).
std::string AppDataFolder();
void SetAppDataFolderOverride(const std::string& folder);  // empty: back to the system's answer

// The platform's path separator.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// By-name file operations. Each sets the last error on failure.
bool DeleteByName(const std::string& path);
FileHandle OpenExistingForRead(const std::string& path);  // shared read/write/delete
// Deletes any file of that name, then creates a new empty file for read and write. The last
// error afterwards is 0 for a new file and 183 for a file that existed and could not be deleted
// first but was replaced (as the system's replace-always creation reports it); a failed creation
// gives the invalid handle and its error.
FileHandle CreateReplace(const std::string& path);
FileHandle OpenForReadWrite(const std::string& path);  // existing file, read and write
bool FileSizeByName(const std::string& path, std::uint64_t* size);  // regular files only
bool PathIsDirectory(const std::string& path);
// A folder whose owner made it read-only for everyone; a privileged user who could still write
// there is held to that too. A Windows folder's read-only attribute does not guard its files
// (Explorer sets it on customised folders), so there no folder is.
bool FolderIsWriteProtected(const std::string& path);
bool MakeDirectory(const std::string& path);  // sets kErrAlreadyExists when it is there
bool RenameFile(const std::string& from, const std::string& to);  // replaces the target
bool MoveFileReplace(const std::string& from, const std::string& to);

// Which file a name or a handle leads to, and the state it is in. A file keeps its identity
// (device and inode; volume serial and file index) across renames, so a file put in its place
// under the same name has another; a write in place changes its time or size.
struct FileStamp {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since 1970 (POSIX), 100-ns ticks since 1601 (Windows)
  bool SameFile(const FileStamp& other) const { return volume == other.volume && index == other.index; }
  bool operator==(const FileStamp&) const = default;
};
bool StampOf(FileHandle h, FileStamp* stamp);
bool StampByName(const std::string& path, FileStamp* stamp);  // follows symbolic links

// Has the system put the file's data and size on the disk before it returns.
bool FlushFile(FileHandle h);
// Has the system put the entries of the folder that holds `path` on the disk, so that a file
// just moved there keeps its new name after a power cut. Windows opens a folder only with backup
// semantics and may refuse to flush it; there a refusal counts as done, as MoveFileReplace writes
// its move through to the disk before it returns.
bool FlushFolderOf(const std::string& path);

// Keeps every other holder away from `target` for as long as the lock is held: a lock file
// beside it ("<target>.~lock"), locked by the system, so that a lock dies with its process. The
// invalid handle when it cannot be taken; the last error is then kErrSharingViolation when
// another holder has it. Unlocking removes the lock file.
FileHandle LockTarget(const std::string& target);
void UnlockTarget(FileHandle lock, const std::string& target);
std::string TargetLockPath(const std::string& target);

// A test seam: sees the file calls that decide whether written data is safe on the disk, in the
// order they happen, before the system does. A watcher that answers false makes the call fail
// with kErrIoDevice, as a failing disk would. Handles made while a watcher is installed are
// named by their path in the calls that use them.
enum class FileCall { kCreate, kWrite, kFlushFile, kReplace, kFlushFolder, kDelete };
struct FileCallRecord {
  FileCall call;
  std::string path;  // for kReplace the file moved; for kFlushFolder the path whose folder
  std::string to;    // kReplace only
};
using FileCallWatcher = std::function<bool(const FileCallRecord& record)>;
void SetFileCallWatcher(FileCallWatcher watcher);  // empty: none

// Handle I/O. Reads and writes loop until done; a read at end of file succeeds with 0 bytes.
bool WriteAll(FileHandle h, const void* data, std::uint32_t size, std::uint32_t* written);
bool ReadSome(FileHandle h, void* data, std::uint32_t size, std::uint32_t* read);
bool ReadAt(FileHandle h, std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read);
bool WriteAt(FileHandle h, std::uint64_t offset, const void* data, std::uint32_t size);
bool Seek(FileHandle h, std::int64_t offset, int whence, std::uint64_t* newPosition);  // 0 set, 1 cur, 2 end
bool GetSize(FileHandle h, std::uint64_t* size);
bool SetSize(FileHandle h, std::uint64_t size);
// Asks the file system to set aside room for the file up to `end` bytes without changing its size
// or contents, so that appended writes find their blocks allocated. Only a hint: false (no such
// service, no room) changes nothing and leaves the last error alone. The room past the last byte
// written stays set aside until the file's size is set (SetSize to its own size gives it back).
bool ReserveSpace(FileHandle h, std::uint64_t end);
bool Close(FileHandle h);

// Log-file primitives with the run-time library's semantics: open write-only creating (not
// truncating), open read-write appending without creating.
FileHandle LogOpenCreate(const std::string& path);
FileHandle LogOpenAppend(const std::string& path);

// Free bytes of the file system that holds `path` (all free blocks, not the user's quota share).
// Replaceable for tests.
bool FreeBytes(const std::string& path, std::uint64_t* freeBytes);
using FreeBytesQuery = std::function<bool(const std::string& path, std::uint64_t* freeBytes)>;
void SetFreeBytesQuery(FreeBytesQuery query);  // empty: back to the system's answer

// Local date "mm/dd/yy" and time "hh:mm:ss" (24-hour), and the current time in seconds.
// The clock is replaceable for tests.
std::string LocalDateText();
std::string LocalTimeText();
std::int64_t CurrentTimeSeconds();
void SetClockOverride(std::int64_t secondsSinceEpoch);  // negative: back to the system clock

// A temporary file name in the folder of `target` (for write-then-move saving).
std::string TemporarySibling(const std::string& target);
// The temporary siblings of `target` that are on disk (full paths), whoever made them.
std::vector<std::string> ExistingTemporarySiblings(const std::string& target);
// Marks an open file as being written, for as long as the handle stays open: RemoveUnlessHeld
// leaves it alone, in this process and in any other.
bool HoldWhileWriting(FileHandle h);
// Deletes the file unless a writer holds it; true when it was deleted.
bool RemoveUnlessHeld(const std::string& path);
// The names in a folder (not "." and ".."); empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// String resource `id` of the module that holds this code; returns the characters copied.
int LoadModuleString(unsigned id, char* buffer, int bufferSize);

// Keeps the module handle given to the library's entry by the system.
void SetModuleHandle(void* module);
void* ModuleHandle();

}  // namespace os
