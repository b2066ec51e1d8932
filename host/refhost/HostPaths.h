// Paths of the runner's files: UTF-8 text on both systems.
#pragma once

#include <filesystem>
#include <string>

namespace refhost {

std::filesystem::path FsPath(const std::string& utf8);
std::string Utf8Path(const std::filesystem::path& path);
bool IsAbsolutePath(const std::string& path);
// `path` unchanged when absolute or `base` is empty, else joined to `base` by the platform's separator.
std::string ResolveAgainst(const std::string& base, const std::string& path);
// The folder part of a path (without the trailing separator); "" for a bare name.
std::string FolderOf(const std::string& path);
bool PathExists(const std::string& path);

}  // namespace refhost
