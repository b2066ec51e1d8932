#include "plugin/WritableFolder.h"

#include "os/os_services.h"

FolderState CheckFolder(const std::string& folder) {
  std::string bare = folder;
  while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
  if (!os::PathIsDirectory(bare)) return FolderState::kMissing;
  if (os::FolderIsWriteProtected(bare)) return FolderState::kUnwritable;
  // One byte, not an empty file: a full disk still lets an empty file be made.
  const std::string probe = os::TemporarySibling(folder + "folder-probe");
  os::FileHandle h = os::CreateReplace(probe);
  if (h == os::kInvalidHandle || h == os::kNoFile) return FolderState::kUnwritable;
  std::uint32_t written = 0;
  const bool wrote = os::WriteAll(h, "x", 1, &written) && written == 1;
  const bool closed = os::Close(h);
  os::DeleteByName(probe);
  return wrote && closed ? FolderState::kWritable : FolderState::kUnwritable;
}
