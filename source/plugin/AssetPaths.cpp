/*
 * Turns a media name into the path handed to the host. An absolute path stands if it lies in the
 * asset folder or the file exists; any other name is reduced to its last part and placed beside
 * the OMF file, without testing that it is there.
 */
#include "plugin/AssetPaths.h"

#include "os/os_services.h"

namespace {

bool IsAbsolute(const std::string& path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 2 && path[1] == ':' &&
                                                                     (path[2] == '\\' || path[2] == '/'));
}

// A plain prefix comparison, so the folder needs its trailing separator: without it, "/a/bc" would
// count as inside "/a/b".
bool InFolder(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

}  // namespace

std::string AssetPathOf(const std::string& named, const std::string& omfFolder, const std::string& assetFolder) {
  if (named.empty()) return named;
  if (IsAbsolute(named)) {
    std::uint64_t size = 0;
    if (InFolder(named, assetFolder) || os::FileSizeByName(named, &size)) return named;
  }
  const std::size_t cut = named.find_last_of("\\/:");
  const std::string fileName = cut == std::string::npos ? named : named.substr(cut + 1);
  if (fileName.empty()) return named;
  std::string folder = omfFolder;
#if defined(_WIN32)
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
#else
  if (!folder.empty() && folder.back() != '/') folder += '/';
#endif
  return folder + fileName;
}
