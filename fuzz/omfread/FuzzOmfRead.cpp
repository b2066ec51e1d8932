// Imports arbitrary bytes as an OMF file through the format object into the in-house
// destination, with stand-in media for every master and file mob so that the clip readers run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/omfformat/OMFFormat.h"
#include "StandInMedia.h"

namespace {

const std::string& InputPath() {
  static const std::string path = [] {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/fuzz-omfread-%p.omf", static_cast<const void*>(&name));
    return std::string(name);
  }();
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
      reader.Import(path.c_str(), "/tmp/", &destination, "/tmp/", "/tmp/");
    }
  } catch (int) {
    // A toolkit failure outside the readers' own catches: the driver's catch takes it.
  }
  std::remove(path.c_str());
  return 0;
}
