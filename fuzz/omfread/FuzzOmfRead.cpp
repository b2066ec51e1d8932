// Imports arbitrary bytes as an OMF file through the format object into the in-house
// destination, with stand-in media for every master and file mob so that the clip readers run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "Kelvane/omfformat/read/ImportState.h"
#include "StandInMedia.h"

namespace {

// A folder of this process's own for the input and whatever the media pass converts; it is
// emptied after every input.
const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char name[] = "/tmp/fuzz-omfread-XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

const std::string& InputPath() {
  static const std::string path = ScratchFolder() + "input.omf";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  try {
    CKVFormat destination;
    COMFFormat reader;
    if (reader.OpenForImport(path.c_str()) == 0) {
      RegisterStandInMedia(*reader.m_pPrivate, 1u << 20);
      const std::string& folder = ScratchFolder();
      reader.Import(path.c_str(), folder.c_str(), &destination, folder.c_str(), folder.c_str());
    }
  } catch (int) {
    // A toolkit failure outside the readers' own catches: the driver's catch takes it.
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ec))
    std::filesystem::remove(entry.path(), ec);
  return 0;
}
