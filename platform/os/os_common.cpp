// Parts of the operating-system layer that are the same on every system: the test seams.
#include "os/os_services.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>

#include "os/os_backend.h"

namespace os {

#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
// Backslash is an ordinary name character on this side of the switch, so "a\b" is one bare name
// here and a file in folder "a" on Windows.
constexpr const char* kSeparators = "/";
#endif
namespace {

// Guards the debug sink, the folder override and the free-space query. It is separate from
// g_watchMutex, so a running watcher does not hold up those settings.
std::mutex g_seamMutex;
DebugSink g_debugSink;
std::string g_appDataOverride;
FreeBytesQuery g_freeBytesQuery;
// A negative value means no override. Zero is a real override, the epoch itself, so the test in
// CurrentTimeSeconds is >= 0.
std::atomic<std::int64_t> g_clockOverride{-1};
void* g_module = nullptr;

// The watcher is called under its own lock, so that a recording watcher sees the calls of the
// side-by-side deletions one at a time.
std::mutex g_watchMutex;
// Read before the lock is taken, which keeps the cost of an unwatched call to one load. It is only
// a hint: g_watcher itself is checked again under the lock.
std::atomic<bool> g_watching{false};
FileCallWatcher g_watcher;
std::map<FileHandle, std::string> g_watchedHandles;

// The folder part of a path ("." for a bare name, the root for a file in the root).
std::string FolderPart(const std::string& path, std::string::size_type cut) {
  if (cut == std::string::npos) return ".";
  // The root keeps its separator: "/a" has cut 0 and gives "/", and "C:\a" has cut 2 and gives
  // "C:\". Without it "C:" would name the drive's current folder. A cut of 2 also proves that
  // path[1] exists.
  if (cut == 0 || (cut == 2 && path[1] == ':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

}  // namespace

void SetFileCallWatcher(FileCallWatcher watcher) {
  std::lock_guard<std::mutex> lock(g_watchMutex);
  g_watcher = std::move(watcher);
  // Names recorded for the previous watcher are dropped, so a handle opened before this call is
  // reported with an empty path.
  g_watchedHandles.clear();
  g_watching.store(static_cast<bool>(g_watcher));
}

namespace watch {

bool Allow(FileCall call, const std::string& path, const std::string& to) {
  if (!g_watching.load(std::memory_order_relaxed)) return true;
  std::lock_guard<std::mutex> lock(g_watchMutex);
  // The watcher runs with g_watchMutex held, and that mutex is not recursive, so a watcher must
  // not make a watched call itself.
  if (!g_watcher || g_watcher(FileCallRecord{call, path, to})) return true;
  SetLastError(kErrIoDevice);
  return false;
}

bool Allow(FileCall call, FileHandle h) {
  if (!g_watching.load(std::memory_order_relaxed)) return true;
  std::string path;
  {
    // The lock ends with this block because the other Allow takes the same mutex. A handle with no
    // recorded name goes on with an empty path.
    std::lock_guard<std::mutex> lock(g_watchMutex);
    auto found = g_watchedHandles.find(h);
    if (found != g_watchedHandles.end()) path = found->second;
  }
  return Allow(call, path);
}

void Opened(FileHandle h, const std::string& path) {
  if (!g_watching.load(std::memory_order_relaxed) || h == kInvalidHandle || h == kNoFile) return;
  std::lock_guard<std::mutex> lock(g_watchMutex);
  g_watchedHandles[h] = path;
}

void Closed(FileHandle h) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> lock(g_watchMutex);
  g_watchedHandles.erase(h);
}

}  // namespace watch

// Implemented by the backends.
void SystemDebugOutput(const char* text);
std::string SystemAppDataFolder();
bool SystemFreeBytes(const std::string& path, std::uint64_t* freeBytes);
std::int64_t SystemTimeSeconds();

void DebugOutput(const char* text) {
  SystemDebugOutput(text);
  DebugSink sink;
  {
    // The sink is copied under the lock and called after it, so a sink may itself call DebugOutput
    // or SetDebugSink without blocking on g_seamMutex.
    std::lock_guard<std::mutex> lock(g_seamMutex);
    sink = g_debugSink;
  }
  if (sink) sink(text);
}

void SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_debugSink = std::move(sink);
}

std::string AppDataFolder() {
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    // An empty override counts as none, so setting an empty folder brings the system's one back.
    if (!g_appDataOverride.empty()) return g_appDataOverride;
  }
  return SystemAppDataFolder();
}

void SetAppDataFolderOverride(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_appDataOverride = folder;
}

bool FreeBytes(const std::string& path, std::uint64_t* freeBytes) {
  FreeBytesQuery query;
  {
    std::lock_guard<std::mutex> lock(g_seamMutex);
    query = g_freeBytesQuery;
  }
  // The query runs outside the lock, on the copy, and replaces the system's answer completely,
  // including its success or failure.
  return query ? query(path, freeBytes) : SystemFreeBytes(path, freeBytes);
}

void SetFreeBytesQuery(FreeBytesQuery query) {
  std::lock_guard<std::mutex> lock(g_seamMutex);
  g_freeBytesQuery = std::move(query);
}

std::int64_t CurrentTimeSeconds() {
  std::int64_t fixed = g_clockOverride.load();
  return fixed >= 0 ? fixed : SystemTimeSeconds();
}

void SetClockOverride(std::int64_t secondsSinceEpoch) { g_clockOverride.store(secondsSinceEpoch); }

std::string TemporarySibling(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  // Drawn once per process, so two processes writing the same target are unlikely to choose the
  // same names, while the counter separates the names within one process.
  static const unsigned salt = std::random_device{}();
  char suffix[64];
  // Eight digits of salt and four of counter: salt 0x1f and the first call give
  // "a.mov.~tmp0000001f0000" for "a.mov". The counter part repeats after 65536 names.
  // ExistingTemporarySiblings recognises this exact shape, so the two must change together.
  std::snprintf(suffix, sizeof suffix, ".~tmp%08x%04x", salt, counter.fetch_add(1) & 0xFFFFu);
  return target + suffix;
}

std::string TargetLockPath(const std::string& target) { return target + ".~lock"; }

std::string FolderOf(const std::string& path) { return FolderPart(path, path.find_last_of(kSeparators)); }

std::vector<std::string> ExistingTemporarySiblings(const std::string& target) {
  const std::string::size_type cut = target.find_last_of(kSeparators);
  const std::string folder = FolderPart(target, cut);
  // For "/x/a.mov" the folder is "/x" and the prefix "a.mov.~tmp", so only names of 22 characters
  // can match. The lock file, which ends in ".~lock", does not.
  const std::string prefix = (cut == std::string::npos ? target : target.substr(cut + 1)) + ".~tmp";
  std::vector<std::string> found;
  for (const std::string& name : FolderEntries(folder)) {
    // Exactly the name TemporarySibling gives: the prefix and twelve hexadecimal digits.
    if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
    // Results keep the target's own spelling of the folder: "/x/" goes back in front, and a bare
    // target gives bare names without "./".
    found.push_back(cut == std::string::npos ? name : target.substr(0, cut + 1) + name);
  }
  return found;
}

void SetModuleHandle(void* module) { g_module = module; }
void* ModuleHandle() { return g_module; }

}  // namespace os
