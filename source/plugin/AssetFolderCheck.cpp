/*
 * Tests the folder in stages, from a plain look at the name up to a real one-byte write, and
 * deletes the probe file whenever it could be opened.
 */
#include "plugin/AssetFolderCheck.h"

#include "os/os_services.h"

AssetFolderState CheckAssetFolder(const std::string& folder) {
  std::string bare = folder;
  while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
  if (!os::PathIsDirectory(bare)) return AssetFolderState::kMissing;
  if (os::FolderIsWriteProtected(bare)) return AssetFolderState::kUnwritable;
  // One byte, not an empty file: a full disk still lets an empty file be made.
  const std::string probe = os::TemporarySibling(folder + "asset-folder-probe");
  os::FileHandle h = os::CreateReplace(probe);
  if (h == os::kInvalidHandle || h == os::kNoFile) return AssetFolderState::kUnwritable;
  std::uint32_t written = 0;
  const bool wrote = os::WriteAll(h, "x", 1, &written) && written == 1;
  // The close is part of the verdict, since a failed write may be reported only there.
  const bool closed = os::Close(h);
  os::DeleteByName(probe);
  return wrote && closed ? AssetFolderState::kWritable : AssetFolderState::kUnwritable;
}
