// Small helpers shared by the benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#endif

// Peak resident memory of this process so far, in megabytes (0 where the system cannot say).
inline double PeakMegabytes() {
#if defined(__linux__)
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
#else
  return 0;
#endif
}

// The largest sample OMF file, or "" when the sample folder is absent.
inline std::string LargestSample() {
  std::string best;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(OMF_SAMPLES_DIR, ec)) {
    if (e.path().extension() == ".omf" && e.file_size() > size) {
      size = e.file_size();
      best = e.path().string();
    }
  }
  return best;
}
