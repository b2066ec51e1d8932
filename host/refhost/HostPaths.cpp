/*
 * Converts between UTF-8 strings and filesystem paths, and joins and splits paths as plain text
 * without touching the disk, except in PathExists.
 */
#include "refhost/HostPaths.h"

namespace refhost {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
#endif
}  // namespace

std::filesystem::path FsPath(const std::string& utf8) {
  // The char8_t string tells the library that the bytes are UTF-8; a plain char string would be
  // read in the system's narrow encoding on Windows.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

bool IsAbsolutePath(const std::string& path) {
  if (path.empty()) return false;
  if (IsSeparator(path[0])) return true;
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return true;
#endif
  return false;
}

std::string ResolveAgainst(const std::string& base, const std::string& path) {
  if (base.empty() || IsAbsolutePath(path)) return path;
  std::string out = base;
  if (!IsSeparator(out.back())) out += kSeparator;
  return out + path;
}

std::string FolderOf(const std::string& path) {
  std::size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  if (i == 0) return std::string();
  std::size_t end = i - 1;
  // The only separator is the leading one, so it is kept: "/a" gives "/", while "/a/b" gives "/a".
  if (end == 0) return path.substr(0, 1);
  return path.substr(0, end);
}

bool PathExists(const std::string& path) {
  // With the error code overload, a failed query gives false instead of throwing.
  std::error_code ec;
  return std::filesystem::exists(FsPath(path), ec);
}

}  // namespace refhost
