/*
 * Creates a randomly named folder under the system's temporary folder, and reads and writes whole
 * files. Paths are kept as UTF-8 strings and turned into fs::path by FromUtf8 when a file is
 * touched.
 */
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/TextHelpers.h"
#include "os/os_services.h"

namespace fs = std::filesystem;

namespace {
// On Windows, fs::path would read a plain char string in the ANSI code page, so names go through
// UTF-16.
fs::path FromUtf8(const std::string& p) {
  std::u16string w = Utf8ToUtf16String(p);
  return fs::path(std::u16string(w));
}
}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  std::ostringstream name;
  name << "omf-test-" << std::hex << rd() << rd();
  fs::path dir = fs::temp_directory_path() / name.str();
  fs::create_directories(dir);
  std::u8string u8 = dir.u8string();
  m_path.assign(u8.begin(), u8.end());
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(FromUtf8(m_path), ec);
}

std::string TempDir::File(const std::string& name) const { return m_path + os::kPathSeparator + name; }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(FromUtf8(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(FromUtf8(path), ec);
}
