// Opens arbitrary bytes as an OMF file and walks all of it the way the listing does, media
// reads of every file mob's sound tracks included; then offers the same bytes to the media
// layer as a raw audio file, so that the AIFC and WAVE header readers see every input directly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "Listing.h"
#include "omfi/OMMedia.h"

namespace {

const std::string& RawPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz-omfi-media-" + std::to_string(std::random_device{}()) + ".raw")).string();
  return path;
}

void AsRawMedia(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(RawPath().c_str(), "wb");
  if (!f) return;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return;
  if (omfsSessionStart() != 0) return;
  omfmInit(omfsActiveSession);
  ToolkitFile* raw = nullptr;
  omfsRawMediaFileOpen(RawPath().c_str(), static_cast<std::int32_t>(RawPath().size() + 1), omfsActiveSession, &raw);
  omfsSessionStop();
  std::remove(RawPath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string listing = ListOmfBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.omf");
  if (size >= 12 && size <= (1u << 20)) AsRawMedia(data, size);
  return listing.empty() ? 0 : 0;
}
