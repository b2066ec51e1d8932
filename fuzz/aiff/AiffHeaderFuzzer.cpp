// Feeds arbitrary bytes to the AIFF/AIFC header parser as a file, then reads a few samples of
// whatever it accepted.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Kelvane/AIFformat.h"

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// input.
std::string ScratchPath() {
  const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/fuzz-aiff-" + std::to_string(getpid()) + ".aif";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ScratchPath();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  // An empty input still leaves an empty file, because "wb" has already truncated the previous
  // one.
  if (size) std::fwrite(data, 1, size, out);
  std::fclose(out);

  CAIFFormat* file = OpenAIFFfile(path.c_str());
  if (file) {
    constexpr std::uint32_t kCount = 64;
    std::vector<char> buffer(std::size_t{kCount} * file->BytesPerSample());
    // Without the zero check, a file of no samples would wrap to 0xFFFFFFFF here. With 10 samples
    // the reads start at 0, 5, 9 and far past the end.
    const std::uint32_t last = file->nTotalSamples ? file->nTotalSamples - 1 : 0;
    for (std::uint32_t index : {0u, file->nTotalSamples / 2, last, 0xFFFFFFFFu}) {
      std::uint32_t read = 0;
      std::uint32_t r = file->ReadSamples(kCount, buffer.data(), index, &read);
      // A successful read may not report more than the 64 samples the buffer was sized for.
      if (!AifFailed(r) && read > kCount) __builtin_trap();
    }
    file->Close();
    delete file;
  }
  return 0;
}
