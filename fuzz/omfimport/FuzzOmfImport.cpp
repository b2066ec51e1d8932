// Imports arbitrary bytes as an OMF file, media pass and conversion included, into the in-house
// destination; converted files land in a scratch folder that is emptied after every input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Kelvane/KVPrivate.h"
#include "Kelvane/omfformat/OMFFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path root = fs::temp_directory_path() / ("omfimport-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(root / "assets");
  const fs::path omf = root / "input.omf";
  {
    std::ofstream out(omf, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string assets = (root / "assets").string() + "/";
  try {
    CKVFormat destination;
    COMFFormat format;
    if (format.OpenForImport(omf.string().c_str()) == 0)
      format.Import(omf.string().c_str(), assets.c_str(), &destination, (root.string() + "/").c_str(), assets.c_str());
  } catch (int) {
    // A toolkit failure that leaves the import is the import driver's to catch.
  }
  std::error_code ec;
  fs::remove_all(root / "assets", ec);
  return 0;
}
