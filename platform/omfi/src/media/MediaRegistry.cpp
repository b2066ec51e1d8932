// The media handles and per-file media tables, and their release when a file closes.
#include <algorithm>
#include <new>
#include <unordered_set>

#include "media/MediaHooks.h"
#include "media/WriteStream.h"

ToolkitMedia::~ToolkitMedia() = default;

namespace media {
namespace {

// Handles are checked against this set before use, so a stale or foreign pointer is refused
// instead of followed. The toolkit runs on one thread.
std::unordered_set<ToolkitMedia*>& Live() {
  static std::unordered_set<ToolkitMedia*> live;
  return live;
}

std::unordered_map<const ToolkitFile*, std::unique_ptr<FileMedia>>& Files() {
  static std::unordered_map<const ToolkitFile*, std::unique_ptr<FileMedia>> files;
  return files;
}

}  // namespace

FileMedia& MediaOf(ToolkitFile* file) {
  auto& slot = Files()[file];
  if (!slot) slot = std::make_unique<FileMedia>();
  return *slot;
}

ToolkitMedia* LiveHandle(ToolkitMedia* media) {
  if (!media || !Live().count(media)) return nullptr;
  return media->magic == kMediaMagic && omfsFileIsValid(media->file) ? media : nullptr;
}

ToolkitMedia* NewHandle(ToolkitFile* file) {
  auto handle = std::unique_ptr<ToolkitMedia>(new (std::nothrow) ToolkitMedia);
  if (!handle) return nullptr;
  handle->magic = kMediaMagic;
  handle->file = file;
  ToolkitMedia* h = handle.get();
  MediaOf(file).handles.push_back(std::move(handle));
  Live().insert(h);
  return h;
}

}  // namespace media

void ReleaseFileMedia(ToolkitFile* file, bool finishWrites) {
  auto& files = media::Files();
  auto it = files.find(file);
  if (it == files.end()) return;
  // Streams still being written are finished first, while the container can take their data.
  for (auto& h : it->second->handles)
    if (finishWrites && h->open && h->writing) omfmMediaHandleClose(h.get());
  // Other OMF files that open streams hold are closed with them; `files` may change meanwhile.
  std::vector<ToolkitFile*> external;
  for (auto& h : it->second->handles) {
    media::Live().erase(h.get());
    h->magic = 0;
    if (h->external) external.push_back(h->external);
    h->external = nullptr;
  }
  files.erase(it);
  for (ToolkitFile* other : external) omfsFileCloseAndFree(other);
}
