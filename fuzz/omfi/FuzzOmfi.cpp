// Opens arbitrary bytes as an OMF file and walks all of it the way the listing does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string listing = ListOmfBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.omf");
  return listing.empty() ? 0 : 0;
}
