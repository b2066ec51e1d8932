// POSIX backend of the operating-system layer: Windows error numbers from errno, handles as
// descriptor + 1, UTF-8 paths passed to the system as bytes.
#include "os/os_services.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "os/os_backend.h"

namespace os {
namespace {

// Kept per thread, so a failure on one thread does not overwrite the code another is about to
// read. Most calls leave it alone when they succeed, so it says something only after a failure.
thread_local std::uint32_t t_lastError = 0;

int Fd(FileHandle h) { return static_cast<int>(h - 1); }
// Descriptor 0 is valid and becomes handle 1. A failed open (-1) becomes kInvalidHandle, so
// results can be passed through without a separate test.
FileHandle Handle(int fd) { return fd < 0 ? kInvalidHandle : static_cast<FileHandle>(fd) + 1; }
bool IsUsable(FileHandle h) { return h != kNoFile && h != kInvalidHandle && h > 0; }

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". Repeated use always ends at "/" or ".",
// which is what stops the climb in SystemFreeBytes.
std::string ParentOf(const std::string& path) {
  std::string::size_type cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

// Maps errno to the Windows number; ENOENT tells a missing file from a missing folder.
std::uint32_t FromErrno(int err, const std::string* path = nullptr) {
  switch (err) {
    case 0: return kErrSuccess;
    case ENOENT:
      // Only a caller that passes the path gets the distinction: for "/a/b/c" with no folder
      // "/a/b" the answer is path not found, otherwise file not found. The stat may change errno,
      // but err is already a copy.
      if (path) {
        struct stat st;
        std::string parent = ParentOf(*path);
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
      }
      return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EMFILE: case ENFILE: return kErrTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: return kErrAccessDenied;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case EROFS: return kErrWriteProtect;
    case EBUSY: case ETXTBSY: return kErrSharingViolation;
    case EEXIST: return kErrFileExists;
    case EINVAL: return kErrInvalidParameter;
    case ENOSPC: case EDQUOT: return kErrDiskFull;
    case ENAMETOOLONG: return kErrFilenameTooLong;
    case EFBIG: return kErrFileTooLarge;
    case EIO: return kErrIoDevice;
    case ELOOP: return kErrCantResolveFilename;
    // An errno without a counterpart is kept under a marker in the top four bits: 29 becomes
    // 0x2000001D. ErrorText looks for the same marker and takes the number out again.
    default: return 0x20000000u | static_cast<std::uint32_t>(err);
  }
}

void Fail(int err, const std::string* path = nullptr) { t_lastError = FromErrno(err, path); }

bool MakeFolders(const std::string& path, mode_t mode) {
  std::string partial;
  for (std::string::size_type i = 0; i <= path.size(); ++i) {
    // Each slash after the first character ends one level: "/a/b" makes "/a" at i = 2 and "/a/b"
    // at i = 4. Levels that already exist are passed over, and the leading slash is skipped
    // because it would give an empty name.
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      partial = path.substr(0, i);
      if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

}  // namespace

std::uint32_t GetLastError() { return t_lastError; }
void SetLastError(std::uint32_t code) { t_lastError = code; }

std::string ErrorText(std::uint32_t code) {
  switch (code) {
    case kErrSuccess: return "The operation completed successfully.";
    case kErrFileNotFound: return "The system cannot find the file specified.";
    case kErrPathNotFound: return "The system cannot find the path specified.";
    case kErrTooManyOpenFiles: return "The system cannot open the file.";
    case kErrAccessDenied: return "Access is denied.";
    case kErrInvalidHandle: return "The handle is invalid.";
    case kErrNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case kErrWriteProtect: return "The media is write protected.";
    case kErrSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrHandleEof: return "Reached the end of the file.";
    case kErrFileExists: return "The file exists.";
    case kErrInvalidParameter: return "The parameter is incorrect.";
    case kErrDiskFull: return "There is not enough space on the disk.";
    case kErrInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrNegativeSeek:
      return "An attempt was made to move the file pointer before the beginning of the file.";
    case kErrAlreadyExists: return "Cannot create a file when that file already exists.";
    case kErrFilenameTooLong: return "The filename or extension is too long.";
    case kErrFileTooLarge: return "The file size exceeds the limit allowed and cannot be saved.";
    case kErrIoDevice: return "The request could not be performed because of an I/O device error.";
    case kErrCantResolveFilename: return "The name of the file cannot be resolved by the system.";
    default: break;
  }
  // Undoes the default case of FromErrno: the low 28 bits are the errno, so the system's own text
  // is used.
  if ((code & 0xF0000000u) == 0x20000000u) return std::strerror(static_cast<int>(code & 0x0FFFFFFFu));
  return "Unknown error " + std::to_string(code) + ".";
}

void SystemDebugOutput(const char*) {}

std::string SystemAppDataFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, since the folder would then move with the current directory. HOME
  // is held to the same rule below.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      // The account database is the last resort when HOME is unset or relative. If that has no
      // entry either, the function returns an empty string, which callers have to expect.
      struct passwd* pw = ::getpwuid(::getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home) return std::string();
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Windows guarantees that this folder exists; a fresh account here may not have it yet.
  MakeFolders(base, 0700);
  return base;
}

bool SystemFreeBytes(const std::string& path, std::uint64_t* freeBytes) {
  std::string probe = path;
  struct statvfs vfs;
  // The path may name something not created yet, so the probe climbs until a level answers:
  // "/a/new/x" is tried first, then "/a/new", then "/a". It gives up only once "/" or "." has
  // failed too.
  for (;;) {
    if (::statvfs(probe.c_str(), &vfs) == 0) {
      *freeBytes = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
      return true;
    }
    if (probe == "/" || probe == ".") return false;
    probe = ParentOf(probe);
  }
}

std::int64_t SystemTimeSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Takes the lock that RemoveUnlessHeld tests, without waiting. The lock lives with the open file
// and goes when its descriptor is closed or the process ends, so a file left by a crashed writer
// counts as abandoned. A false result does not set the last error.
bool HoldWhileWriting(FileHandle h) {
  return IsUsable(h) && ::flock(Fd(h), LOCK_EX | LOCK_NB) == 0;
}

bool RemoveUnlessHeld(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock belongs to this descriptor alone, so a writer in this process counts as well.
  bool removed = false;
  // Deleted while the lock is held, so no writer can obtain it between the test and the removal.
  // If the lock is refused, a writer still has the file and it stays.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one, and no error is
  // recorded.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool DeleteByName(const std::string& path) {
  // The watcher is asked before anything is touched. When it refuses, it has already set the last
  // error, so none is set here.
  if (!watch::Allow(FileCall::kDelete, path)) return false;
  if (::unlink(path.c_str()) == 0) return true;
  Fail(errno, &path);
  return false;
}

// Opens without blocking (a FIFO would wait for a writer) and keeps only regular files: a FIFO,
// a device or a folder is refused at once.
static int OpenRegular(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno, &path);
    return -1;
  }
  struct stat st;
  // Checked on the open descriptor rather than on the name, so the answer is about the very file
  // that was opened even if the name is changed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    t_lastError = kErrAccessDenied;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

FileHandle OpenExistingForRead(const std::string& path) {
  const int fd = OpenRegular(path, O_RDONLY);
  // A failed open needs no test first: it arrives as kInvalidHandle, which Opened ignores.
  watch::Opened(Handle(fd), path);
  return fd < 0 ? kInvalidHandle : Handle(fd);
}

FileHandle CreateReplace(const std::string& path) {
  if (!watch::Allow(FileCall::kCreate, path)) return kInvalidHandle;
  struct stat st;
  // Only a regular file is replaced: a folder, FIFO or device of that name stays untouched.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    t_lastError = kErrAccessDenied;
    return kInvalidHandle;
  }
  bool couldNotDelete = false;
  // Removing the name first gives the new file its own inode: a program that still has the old one
  // open keeps its contents, and a symbolic link is removed rather than its target. If removal
  // fails, the open below may still succeed and empties the existing file through O_TRUNC.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) couldNotDelete = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    Fail(errno, &path);
    return kInvalidHandle;
  }
  // The last error is set on success as well: kErrAlreadyExists says that the old file could not
  // be removed and was overwritten in place.
  t_lastError = couldNotDelete ? kErrAlreadyExists : kErrSuccess;
  watch::Opened(Handle(fd), path);
  return Handle(fd);
}

FileHandle OpenForReadWrite(const std::string& path) {
  const int fd = OpenRegular(path, O_RDWR);
  watch::Opened(Handle(fd), path);
  return fd < 0 ? kInvalidHandle : Handle(fd);
}

bool FileSizeByName(const std::string& path, std::uint64_t* size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    Fail(errno, &path);
    return false;
  }
  // stat follows symbolic links, so a link to a regular file passes; a folder or device is
  // refused, as its size is no length of data.
  if (!S_ISREG(st.st_mode)) {
    t_lastError = kErrAccessDenied;
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool PathIsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderIsWriteProtected(const std::string& path) {
  struct stat st;
  // True only when no write bit is set for anyone: 0555 counts and 0755 does not. It reads the
  // mode alone and does not ask whether this user may write.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // FromErrno would turn EEXIST into kErrFileExists; for a folder the code is kErrAlreadyExists,
  // so that case is picked out first.
  t_lastError = errno == EEXIST ? kErrAlreadyExists : FromErrno(errno, &path);
  return false;
}

bool RenameFile(const std::string& from, const std::string& to) {
  // rename puts the file in place of an existing target in one step, so others see either the old
  // or the new file. It fails with EXDEV across file systems, which is why temporary files belong
  // beside their target.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  Fail(errno, &from);
  return false;
}

bool MoveFileReplace(const std::string& from, const std::string& to) {
  // The order matters: a refusal by the watcher ends the expression before the rename, leaving
  // both names as they were.
  return watch::Allow(FileCall::kReplace, from, to) && RenameFile(from, to);
}

namespace {

// Volume and index together identify the file, while size and modification time show a change to
// it. The time is in nanoseconds: 2 s and 5 ns give 2000000005.
FileStamp StampFrom(const struct stat& st) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(st.st_dev);
  stamp.index = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

// Folders and file systems that keep no separate record to flush answer EINVAL.
bool Synced(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    // A signal interrupted the flush before it finished, so it is started again rather than
    // reported.
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == ENOTSUP) return true;
    Fail(errno);
    return false;
  }
}

}  // namespace

bool StampOf(FileHandle h, FileStamp* stamp) {
  struct stat st;
  if (!IsUsable(h) || ::fstat(Fd(h), &st) != 0) {
    // When the handle is unusable fstat never ran and errno is left over from something else, so
    // errno is read only for a usable handle.
    t_lastError = IsUsable(h) ? FromErrno(errno) : kErrInvalidHandle;
    return false;
  }
  *stamp = StampFrom(st);
  return true;
}

bool StampByName(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    Fail(errno, &path);
    return false;
  }
  *stamp = StampFrom(st);
  return true;
}

bool FlushFile(FileHandle h) {
  // The watcher comes before the handle check, so it sees attempts on bad handles too, with an
  // empty path.
  if (!watch::Allow(FileCall::kFlushFile, h)) return false;
  if (!IsUsable(h)) {
    t_lastError = kErrInvalidHandle;
    return false;
  }
  return Synced(Fd(h));
}

// A rename or a new file is an entry in its folder, which flushing the file alone need not store.
// For a replacement to survive a power loss, the order is FlushFile, MoveFileReplace, then this
// call.
bool FlushFolderOf(const std::string& path) {
  if (!watch::Allow(FileCall::kFlushFolder, path)) return false;
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno, &folder);
    return false;
  }
  const bool ok = Synced(fd);
  ::close(fd);
  return ok;
}

// One writer per target, across processes and within one. The lock belongs to the returned handle,
// so a lock file left by a process that died does not block the next one. Give the handle to
// UnlockTarget, which also removes the file.
FileHandle LockTarget(const std::string& target) {
  const std::string path = TargetLockPath(target);
  // A holder that is done removes the lock file; one that opened it just before then holds a
  // file no longer on disk, so the lock counts only while the name still leads to it.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // O_NOFOLLOW refuses a symbolic link under the lock's name, so no file elsewhere is opened or
    // locked in its place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      Fail(errno, &path);
      return kInvalidHandle;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved first, because close may change errno.
      const int err = errno;
      ::close(fd);
      // Someone else holds the lock. FromErrno has no case for this errno, so the sharing
      // violation is set here.
      if (err == EWOULDBLOCK) {
        t_lastError = kErrSharingViolation;
      } else {
        Fail(err, &path);
      }
      return kInvalidHandle;
    }
    struct stat held, named;
    // Say B opens inode 10 while A holds it, and A then removes the name and closes. B now gets
    // the lock on 10, but C can create inode 11 under the name and lock that. Comparing device and
    // inode sends B round again instead of letting both believe they own the target.
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
      return Handle(fd);
    ::close(fd);
  }
  // Sixteen times in a row the file vanished or changed under the name, so the target is reported
  // as busy instead of trying forever.
  t_lastError = kErrSharingViolation;
  return kInvalidHandle;
}

void UnlockTarget(FileHandle lock, const std::string& target) {
  if (!IsUsable(lock)) return;
  // Removed while still locked: nobody can take a lock on the name's file in between.
  ::unlink(TargetLockPath(target).c_str());
  ::close(Fd(lock));
}

bool WriteAll(FileHandle h, const void* data, std::uint32_t size, std::uint32_t* written) {
  std::uint32_t done = 0;
  if (written) *written = 0;
  if (!watch::Allow(FileCall::kWrite, h)) return false;
  if (!IsUsable(h)) {
    t_lastError = kErrInvalidHandle;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  // The system may take fewer bytes than offered: if 60 of 100 are accepted, the next turn offers
  // the remaining 40 from p + 60. On failure `written`, when given, tells how many bytes did go
  // out.
  while (done < size) {
    ssize_t n = ::write(Fd(h), p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      if (written) *written = done;
      return false;
    }
    // No progress and no errno: without this exit the loop would never end, so it is reported as a
    // full disk.
    if (n == 0) {
      t_lastError = kErrDiskFull;
      if (written) *written = done;
      return false;
    }
    done += static_cast<std::uint32_t>(n);
  }
  if (written) *written = done;
  return true;
}

bool ReadSome(FileHandle h, void* data, std::uint32_t size, std::uint32_t* read) {
  std::uint32_t done = 0;
  if (read) *read = 0;
  if (!IsUsable(h)) {
    t_lastError = kErrInvalidHandle;
    return false;
  }
  char* p = static_cast<char*>(data);
  while (done < size) {
    ssize_t n = ::read(Fd(h), p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      if (read) *read = done;
      return false;
    }
    // The end of the file is a success with a short count, so callers must compare `read` with
    // `size`; a result of true does not mean the buffer is full.
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  if (read) *read = done;
  return true;
}

bool ReadAt(FileHandle h, std::uint64_t offset, void* data, std::uint32_t size, std::uint32_t* read) {
  std::uint32_t done = 0;
  if (read) *read = 0;
  // off_t is signed, so an offset above INT64_MAX would turn negative in the cast below.
  if (!IsUsable(h) || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    t_lastError = IsUsable(h) ? kErrInvalidParameter : kErrInvalidHandle;
    return false;
  }
  char* p = static_cast<char*>(data);
  while (done < size) {
    // pread leaves the handle's position alone, so these reads do not disturb a ReadSome, WriteAll
    // or Seek on the same handle.
    ssize_t n = ::pread(Fd(h), p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      if (read) *read = done;
      return false;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  if (read) *read = done;
  return true;
}

// Unlike WriteAll it does not say how much was written: after a failure, the start of the range
// may already hold new data.
bool WriteAt(FileHandle h, std::uint64_t offset, const void* data, std::uint32_t size) {
  std::uint32_t done = 0;
  if (!watch::Allow(FileCall::kWrite, h)) return false;
  if (!IsUsable(h) || offset > static_cast<std::uint64_t>(INT64_MAX)) {
    t_lastError = IsUsable(h) ? kErrInvalidParameter : kErrInvalidHandle;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (done < size) {
    ssize_t n = ::pwrite(Fd(h), p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return false;
    }
    if (n == 0) {
      t_lastError = kErrDiskFull;
      return false;
    }
    done += static_cast<std::uint32_t>(n);
  }
  return true;
}

bool Seek(FileHandle h, std::int64_t offset, int whence, std::uint64_t* newPosition) {
  if (!IsUsable(h)) {
    t_lastError = kErrInvalidHandle;
    return false;
  }
  // 0 is from the start, 1 from the current position, and every other value counts from the end.
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(Fd(h), static_cast<off_t>(offset), w);
  if (r < 0) {
    // Here EINVAL means the result would lie before the start of the file, so it gets its own code
    // instead of the general invalid parameter.
    t_lastError = errno == EINVAL ? kErrNegativeSeek : FromErrno(errno);
    return false;
  }
  if (newPosition) *newPosition = static_cast<std::uint64_t>(r);
  return true;
}

bool GetSize(FileHandle h, std::uint64_t* size) {
  struct stat st;
  if (!IsUsable(h) || ::fstat(Fd(h), &st) != 0) {
    t_lastError = IsUsable(h) ? FromErrno(errno) : kErrInvalidHandle;
    return false;
  }
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// Growing fills the new part with zeros and shrinking cuts the data off. The handle's position
// does not move, so after a cut it can lie past the end.
bool SetSize(FileHandle h, std::uint64_t size) {
  if (!IsUsable(h) || ::ftruncate(Fd(h), static_cast<off_t>(size)) != 0) {
    t_lastError = IsUsable(h) ? FromErrno(errno) : kErrInvalidHandle;
    return false;
  }
  return true;
}

// Only a hint for speed: a failure sets no last error and puts errno back, so callers can ignore
// it and write as usual.
bool ReserveSpace(FileHandle h, std::uint64_t end) {
#if defined(__linux__)
  if (!IsUsable(h) || end > static_cast<std::uint64_t>(INT64_MAX)) return false;
  const int keep = errno;
  // The range runs from 0 to `end`, not just the new part. KEEP_SIZE leaves the reported file size
  // as it was, so GetSize does not count the reserved room.
  const bool ok = ::fallocate(Fd(h), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(end)) == 0;
  errno = keep;
  return ok;
#else
  (void)h;
  (void)end;
  return false;
#endif
}

bool Close(FileHandle h) {
  if (!IsUsable(h)) {
    t_lastError = kErrInvalidHandle;
    return false;
  }
  // Forgotten before the close: the system can give the same descriptor number to another thread
  // at once, and erasing afterwards could remove the name that thread had just recorded.
  watch::Closed(h);
  if (::close(Fd(h)) != 0) {
    Fail(errno);
    return false;
  }
  return true;
}

FileHandle LogOpenCreate(const std::string& path) {
  // There is no O_TRUNC, so an existing file keeps its contents and writing starts over them at
  // offset 0.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) Fail(errno, &path);
  return Handle(fd);
}

FileHandle LogOpenAppend(const std::string& path) {
  // Without O_CREAT a missing file is an error. O_APPEND moves each write to the current end, so
  // lines from several writers do not overwrite each other.
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) Fail(errno, &path);
  return Handle(fd);
}

static std::string FormatLocal(const char* format) {
  // Goes through CurrentTimeSeconds, so a clock override also fixes the date and time texts; the
  // time zone is still the machine's.
  std::time_t t = static_cast<std::time_t>(CurrentTimeSeconds());
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string LocalDateText() { return FormatLocal("%m/%d/%y"); }
std::string LocalTimeText() { return FormatLocal("%H:%M:%S"); }

// Returns 0 for no string found, with the buffer, if there is one, set to an empty text so that it
// can be read regardless.
int LoadModuleString(unsigned, char* buffer, int bufferSize) {
  // A shared object carries no string resources.
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  return 0;
}

}  // namespace os
