// omf-listing FILE: prints the listing of an OMF file.
#include <cstdio>

#include "Listing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: omf-listing FILE\n");
    return 2;
  }
  const std::string listing = ListOmfFile(argv[1]);
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return listing.find("!error open") == std::string::npos ? 0 : 1;
}
