// Win32 backend of the operating-system layer: UTF-8 paths become "\\?\" wide paths, errors are
// the system's own numbers and texts.
#include "os/os_services.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <ctime>

#include "os/os_backend.h"

namespace os {
namespace {

// Converts in two calls, the first asking for the length and the second filling the string. Both
// pass the byte count, so no terminator is counted: the two bytes C3 A9 give n = 1. Empty text and
// malformed text both come back as an empty string, and only `ok` tells them apart.
std::wstring Widen(const std::string& text, bool* ok = nullptr) {
  if (ok) *ok = true;
  if (text.empty()) return std::wstring();
  // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail here. Without it the bad bytes would be
  // replaced, and a path could silently name a different file.
  int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                nullptr, 0);
  if (n <= 0) {
    if (ok) *ok = false;
    return std::wstring();
  }
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// Unlike Widen this is lenient: with no flags set, an unpaired surrogate becomes the replacement
// character instead of an error.
std::string Narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

// "C:\x" and "C:/x" qualify. "C:x" does not, as it is relative to the current folder of that
// drive, and a bare "C:" is too short.
bool IsDriveAbsolute(const std::wstring& p) {
  return p.size() >= 3 && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
}

// Absolute paths get the long-path prefix; relative paths cannot carry it and stay as they are.
std::wstring SystemPath(const std::string& utf8, bool* ok) {
  // `ok` is dereferenced right after this, so callers must pass a real pointer here, although
  // Widen itself accepts null.
  std::wstring w = Widen(utf8, ok);
  if (!*ok) return w;
  if (w.rfind(L"\\\\?\\", 0) == 0) return w;
  if (IsDriveAbsolute(w)) {
    // The prefix turns off the system's own path clean-up, which would otherwise accept forward
    // slashes, so they are turned here: "C:/a/b" becomes "\\?\C:\a\b". For the same reason a ".."
    // inside such a path is not resolved.
    for (wchar_t& c : w)
      if (c == L'/') c = L'\\';
    return L"\\\\?\\" + w;
  }
  // A network path swaps its two leading backslashes for the UNC form: "\\server\share\f" becomes
  // "\\?\UNC\server\share\f".
  if (w.size() > 2 && w[0] == L'\\' && w[1] == L'\\') {
    for (wchar_t& c : w)
      if (c == L'/') c = L'\\';
    return L"\\\\?\\UNC\\" + w.substr(2);
  }
  return w;
}

FileHandle ToHandle(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<FileHandle>(h);
}
HANDLE FromHandle(FileHandle h) { return reinterpret_cast<HANDLE>(h); }
// Rules out only the two reserved values; a handle that was already closed still passes.
bool IsUsable(FileHandle h) { return h != kNoFile && h != kInvalidHandle; }

// Sharing read, write and delete lets others use, rename or delete the file while it is open here.
// A path that is not valid UTF-8 never reaches the system, so the error is set by hand to the one
// for a bad name.
HANDLE OpenWide(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  if (!ok) {
    ::SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(w.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, flags, nullptr);
}

}  // namespace

// The leading :: matters in both functions: without it each would call itself.
std::uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(std::uint32_t code) { ::SetLastError(code); }

std::string ErrorText(std::uint32_t code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the cast
  // of its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
  // are, since no arguments are supplied for them.
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0 && text) {
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    out = Narrow(text, n);
  }
  if (text) ::LocalFree(text);
  // Covers both a number the system has no text for and a message that was nothing but blanks and
  // line breaks.
  if (out.empty()) out = "Unknown error " + std::to_string(code) + ".";
  return out;
}

void SystemDebugOutput(const char* text) {
  // Null is treated as empty text. Malformed UTF-8 also ends up as an empty string, because the
  // outcome of Widen is not asked for.
  std::wstring w = Widen(text ? text : "");
  ::OutputDebugStringW(w.c_str());
}

// Returns an empty string when the system gives no folder. The buffer belongs to the caller and
// has to be released with CoTaskMemFree.
std::string SystemAppDataFolder() {
  PWSTR folder = nullptr;
  std::string out;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder) {
    out = Narrow(folder, std::wcslen(folder));
  }
  if (folder) ::CoTaskMemFree(folder);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out;
}

bool SystemFreeBytes(const std::string& path, std::uint64_t* freeBytes) {
  bool ok = true;
  std::wstring w = Widen(path, &ok);
  if (!ok) return false;
  ULARGE_INTEGER avail, total, totalFree;
  if (!::GetDiskFreeSpaceExW(w.c_str(), &avail, &total, &totalFree)) {
    // A bare "D:" means the current folder of that drive, so when the query fails it is repeated
    // for the root, "D:\". `avail` is filled but not used, since it is the figure limited by the
    // user's quota.
    if (!w.empty() && w.back() == L':' &&
        ::GetDiskFreeSpaceExW((w + L"\\").c_str(), &avail, &total, &totalFree)) {
      *freeBytes = totalFree.QuadPart;
      return true;
    }
    return false;
  }
  *freeBytes = totalFree.QuadPart;
  return true;
}

std::int64_t SystemTimeSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

namespace {
// A byte far beyond any data: locking it marks a file as being written without keeping
// anyone from its contents.
OVERLAPPED WriterMark() {
  // The two halves make offset 0x7FFFFFFFFFFFFFFE, so the one-byte range still fits below the
  // largest signed 64-bit offset. Windows allows locks past the end of a file. HoldWhileWriting
  // and RemoveUnlessHeld must use the same offset or they would not notice each other.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return at;
}
}  // namespace

// The lock belongs to the handle and goes when the handle is closed, so there is no matching
// release call. If another handle already has the mark, this returns false at once instead of
// waiting.
bool HoldWhileWriting(FileHandle h) {
  if (!IsUsable(h)) return false;
  OVERLAPPED at = WriterMark();
  return ::LockFileEx(FromHandle(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Tries to take the writer's mark itself: success means nobody is writing. A file that cannot be
// opened for reading and writing, or does not exist, gives false and is left alone.
bool RemoveUnlessHeld(const std::string& path) {
  HANDLE h = OpenWide(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at = WriterMark();
  // Locks are held per handle, so this also fails when the writer is in the same process.
  const bool free = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
  if (free) {
    // LockFileEx may have changed the structure's internal fields, so the unlock starts from a
    // fresh one with the same offset.
    at = WriterMark();
    ::UnlockFileEx(h, 0, 1, 0, &at);
  }
  ::CloseHandle(h);
  // Deletion goes through DeleteByName, so an installed watcher sees it and can refuse it.
  return free && DeleteByName(path);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  bool ok = true;
  std::wstring pattern = SystemPath(folder, &ok);
  if (!ok) return names;
  // "C:\a" becomes the search pattern "\\?\C:\a\*". An empty folder name leaves just "*", which
  // lists the current folder.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileW has already delivered an entry, so the body must run before the first
  // FindNextFileW. Subfolders are listed along with files, as bare names without the folder.
  do {
    const std::string name = Narrow(data.cFileName, std::wcslen(data.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

bool DeleteByName(const std::string& path) {
  // The watcher is asked before the path is even converted, so a refusal leaves the disk
  // untouched.
  if (!watch::Allow(FileCall::kDelete, path)) return false;
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  if (!ok) {
    ::SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return ::DeleteFileW(w.c_str()) != 0;
}

// Only files on disk: a pipe or a device (a console, a serial port) is refused.
static HANDLE OnlyDiskFile(HANDLE h) {
  // An invalid handle passes straight through with the error of the failed open. A refused handle
  // is closed before the error is set, so that closing cannot overwrite it.
  if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

FileHandle OpenExistingForRead(const std::string& path) {
  const FileHandle h = ToHandle(OnlyDiskFile(OpenWide(path, GENERIC_READ, OPEN_EXISTING)));
  watch::Opened(h, path);
  return h;
}

// The old file is deleted directly and not through DeleteByName, so a watcher sees a single
// kCreate and no kDelete.
FileHandle CreateReplace(const std::string& path) {
  if (!watch::Allow(FileCall::kCreate, path)) return kInvalidHandle;
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  if (!ok) {
    ::SetLastError(ERROR_INVALID_NAME);
    return kInvalidHandle;
  }
  ::SetLastError(0);
  ::DeleteFileW(w.c_str());
  // The result of the delete is ignored because this call settles the last error: 0 when the name
  // was free, 183 when CREATE_ALWAYS had to empty a file that was still there.
  HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  watch::Opened(ToHandle(h), path);
  return ToHandle(h);
}

FileHandle OpenForReadWrite(const std::string& path) {
  const FileHandle h = ToHandle(OnlyDiskFile(OpenWide(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING)));
  watch::Opened(h, path);
  return h;
}

bool FileSizeByName(const std::string& path, std::uint64_t* size) {
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Asks by name without opening the file. `*size` is written only on success.
  if (!ok || !::GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data)) return false;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool PathIsDirectory(const std::string& path) {
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // before that bit is tested.
  DWORD a = ok ? ::GetFileAttributesW(w.c_str()) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderIsWriteProtected(const std::string& path) {
  (void)path;
  return false;
}

bool MakeDirectory(const std::string& path) {
  bool ok = true;
  std::wstring w = SystemPath(path, &ok);
  // Creates one level only; the parent folder must already exist.
  return ok && ::CreateDirectoryW(w.c_str(), nullptr) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  bool ok1 = true, ok2 = true;
  std::wstring a = SystemPath(from, &ok1), b = SystemPath(to, &ok2);
  return ok1 && ok2 && ::MoveFileExW(a.c_str(), b.c_str(), 0) != 0;
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
  if (!watch::Allow(FileCall::kReplace, from, to)) return false;
  bool ok1 = true, ok2 = true;
  std::wstring a = SystemPath(from, &ok1), b = SystemPath(to, &ok2);
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
  // so `from` has to be on the same volume as `to`.
  return ok1 && ok2 && ::MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

// Joins the 32-bit halves the system reports: a high half of 1 and a low half of 5 give
// 4294967301. `stamp` is left untouched on failure.
bool StampFrom(HANDLE h, FileStamp* stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  stamp->volume = info.dwVolumeSerialNumber;
  stamp->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp->modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                              info.ftLastWriteTime.dwLowDateTime);
  return true;
}

// Opens a file or a folder by name for its attributes (folders only open with backup semantics).
HANDLE OpenAny(const std::string& path, DWORD access) {
  return OpenWide(path, access, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

// Describes the file that was opened, even if its name has since been given to another; comparing
// with StampByName shows whether that happened.
bool StampOf(FileHandle h, FileStamp* stamp) {
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return StampFrom(FromHandle(h), stamp);
}

bool StampByName(const std::string& path, FileStamp* stamp) {
  // Asking for attributes alone does not clash with sharing modes, so this works on a file another
  // program has opened exclusively.
  HANDLE h = OpenAny(path, FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = StampFrom(h, stamp);
  // Kept across CloseHandle, which could otherwise replace the error of a failed query.
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  ::SetLastError(error);
  return ok;
}

bool FlushFile(FileHandle h) {
  if (!watch::Allow(FileCall::kFlushFile, h)) return false;
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return ::FlushFileBuffers(FromHandle(h)) != 0;
}

// Only a refusal by the watcher makes this false.
bool FlushFolderOf(const std::string& path) {
  if (!watch::Allow(FileCall::kFlushFolder, path)) return false;
  HANDLE h = OpenAny(FolderOf(path), GENERIC_READ | GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) return true;
  ::FlushFileBuffers(h);
  ::CloseHandle(h);
  return true;
}

FileHandle LockTarget(const std::string& target) {
  // Not shared with anyone, and gone when its last handle closes, also when the process dies.
  // A holder's file that is being deleted refuses opens for a moment; that is a holder too.
  bool ok = true;
  const std::wstring w = SystemPath(TargetLockPath(target), &ok);
  if (!ok) {
    ::SetLastError(ERROR_INVALID_NAME);
    return kInvalidHandle;
  }
  // Only "access denied" is retried, the answer while a previous holder's file is being deleted.
  // Attempts 0 to 8 make nine tries with eight pauses of 5 ms, about 40 ms in all; any other
  // error, such as a sharing violation, returns at once.
  for (int attempt = 0;; ++attempt) {
    // The open handle is the lock, not the presence of the file, so OPEN_ALWAYS can take over a
    // file that is already there. DELETE access is needed for FILE_FLAG_DELETE_ON_CLOSE.
    HANDLE h = ::CreateFileW(w.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return ToHandle(h);
    if (::GetLastError() != ERROR_ACCESS_DENIED || attempt == 8) return kInvalidHandle;
    ::Sleep(5);
  }
}

void UnlockTarget(FileHandle lock, const std::string&) {
  // Closing is enough, as the system then deletes the lock file; the target's name is not needed.
  // It bypasses Close because LockTarget never reported the handle to the watcher.
  if (IsUsable(lock)) ::CloseHandle(FromHandle(lock));
}

bool WriteAll(FileHandle h, const void* data, std::uint32_t size, std::uint32_t* written) {
  // Cleared first, so that a refused call or an unusable handle reports 0 bytes.
  if (written) *written = 0;
  if (!watch::Allow(FileCall::kWrite, h)) return false;
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD done = 0;
  BOOL ok = ::WriteFile(FromHandle(h), data, size, &done, nullptr);
  if (written) *written = done;
  // A write that succeeds but comes up short is reported as a full disk; `*written` still tells
  // how much went out.
  if (ok && done != size) {
    ::SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return ok != 0;
}

bool ReadSome(FileHandle h, void* data, std::uint32_t size, std::uint32_t* read) {
  if (read) *read = 0;
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::uint32_t total = 0;
  char* p = static_cast<char*>(data);
  // Repeats until the buffer is full or a read brings nothing. With 10 bytes left and a size of
  // 16, the first read gives 10 and the second 0, so the result is true with `*read` = 10. Callers
  // must compare `*read` with `size` to notice a short read.
  while (total < size) {
    DWORD done = 0;
    if (!::ReadFile(FromHandle(h), p + total, size - total, &done, nullptr)) {
      if (read) *read = total;
      return ::GetLastError() == ERROR_HANDLE_EOF;
    }
    if (done == 0) break;
    total += done;
  }
  if (read) *read = total;
  return true;
}

bool ReadAt(FileHandle h, std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read) {
  if (read) *read = 0;
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::uint32_t total = 0;
  char* p = static_cast<char*>(data);
  while (total < size) {
    // The structure carries the position, split into halves: 0x100000010 becomes Offset 0x10 and
    // OffsetHigh 1. On a handle opened for synchronous use, as here, the read also moves the file
    // position, so a following ReadSome continues after it unless Seek is called.
    OVERLAPPED ov{};
    std::uint64_t at = offset + total;
    ov.Offset = static_cast<DWORD>(at);
    ov.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD done = 0;
    if (!::ReadFile(FromHandle(h), p + total, size - total, &done, &ov)) {
      if (read) *read = total;
      // With a position given, a synchronous read at the end of the file fails with this error
      // instead of succeeding with 0 bytes, so it has to count as success.
      return ::GetLastError() == ERROR_HANDLE_EOF;
    }
    if (done == 0) break;
    total += done;
  }
  if (read) *read = total;
  return true;
}

// The watcher is asked once per call, however many writes the loop needs. On failure the first
// part of the data may already be in the file.
bool WriteAt(FileHandle h, std::uint64_t offset, const void* data, std::uint32_t size) {
  if (!watch::Allow(FileCall::kWrite, h)) return false;
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::uint32_t total = 0;
  const char* p = static_cast<const char*>(data);
  while (total < size) {
    OVERLAPPED ov{};
    std::uint64_t at = offset + total;
    ov.Offset = static_cast<DWORD>(at);
    ov.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD done = 0;
    if (!::WriteFile(FromHandle(h), p + total, size - total, &done, &ov)) return false;
    // No progress without an error would loop forever, so it is reported as a full disk.
    if (done == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    total += done;
  }
  return true;
}

bool Seek(FileHandle h, std::int64_t offset, int whence, std::uint64_t* newPosition) {
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  LARGE_INTEGER distance, result;
  distance.QuadPart = offset;
  // Any `whence` other than 0 or 1 counts from the end. A position past the end is allowed and
  // does not grow the file by itself.
  DWORD method = whence == 0 ? FILE_BEGIN : whence == 1 ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(FromHandle(h), distance, &result, method)) return false;
  if (newPosition) *newPosition = static_cast<std::uint64_t>(result.QuadPart);
  return true;
}

bool GetSize(FileHandle h, std::uint64_t* size) {
  LARGE_INTEGER s;
  if (!IsUsable(h) || !::GetFileSizeEx(FromHandle(h), &s)) return false;
  *size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

// SetEndOfFile cuts or extends at the current position, so the position is saved, moved to `size`
// and put back, also when the change fails. After a cut the restored position may lie beyond the
// new end.
bool SetSize(FileHandle h, std::uint64_t size) {
  std::uint64_t keep = 0;
  if (!Seek(h, 0, 1, &keep)) return false;
  bool ok = Seek(h, static_cast<std::int64_t>(size), 0, nullptr) && ::SetEndOfFile(FromHandle(h));
  Seek(h, static_cast<std::int64_t>(keep), 0, nullptr);
  return ok;
}

bool ReserveSpace(FileHandle h, std::uint64_t end) {
  // An allocation size below the end of file would cut the file, so only growth is asked for.
  std::uint64_t size = 0;
  // Saved before GetSize, which can change it: a failed hint must leave the caller's last error as
  // it was.
  const DWORD keep = ::GetLastError();
  // The allocation size is a signed 64-bit field, hence the upper limit.
  if (!GetSize(h, &size) || end <= size || end > static_cast<std::uint64_t>(INT64_MAX)) {
    ::SetLastError(keep);
    return false;
  }
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(end);
  const bool ok = ::SetFileInformationByHandle(FromHandle(h), FileAllocationInfo, &info, sizeof info) != 0;
  ::SetLastError(keep);
  return ok;
}

bool Close(FileHandle h) {
  if (!IsUsable(h)) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Reported before the handle is closed, since afterwards the system may give the same value to a
  // file opened on another thread.
  watch::Closed(h);
  return ::CloseHandle(FromHandle(h)) != 0;
}

FileHandle LogOpenCreate(const std::string& path) {
  // OPEN_ALWAYS keeps existing contents and starts at position 0, so a caller that wants to add to
  // the file must seek to its end first.
  return ToHandle(OpenWide(path, GENERIC_WRITE, OPEN_ALWAYS));
}

FileHandle LogOpenAppend(const std::string& path) {
  // FILE_APPEND_DATA without the general write right makes each write land at the end of the file,
  // wherever the file position is.
  return ToHandle(OpenWide(path, FILE_APPEND_DATA | GENERIC_READ, OPEN_EXISTING));
}

static std::string FormatLocal(const char* format) {
  // Goes through CurrentTimeSeconds, so SetClockOverride also governs the date and time texts.
  std::time_t t = static_cast<std::time_t>(CurrentTimeSeconds());
  std::tm tm{};
  localtime_s(&tm, &t);
  // Both formats give 8 characters. A longer one must stay within 31 plus the terminator, because
  // the result of strftime is not checked.
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string LocalDateText() { return FormatLocal("%m/%d/%y"); }
std::string LocalTimeText() { return FormatLocal("%H:%M:%S"); }

int LoadModuleString(unsigned id, char* buffer, int bufferSize) {
  HINSTANCE module = static_cast<HINSTANCE>(ModuleHandle());
  // With no module handle set, the strings come from the program's own executable.
  if (!module) module = ::GetModuleHandleW(nullptr);
  if (!buffer || bufferSize <= 0) return 0;
  // Leaves an empty string in the buffer when the resource is not found and 0 is returned.
  buffer[0] = '\0';
  return ::LoadStringA(module, id, buffer, bufferSize);
}

}  // namespace os
