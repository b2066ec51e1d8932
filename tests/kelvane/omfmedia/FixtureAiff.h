// The converted AIFF files of an import, read back and held against the samples their fixture
// media was written with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MediaFixture.h"

struct Aiff {
  bool ok = false;
  std::uint32_t channels = 0, frames = 0, bits = 0;
  double rate = 0;
  std::vector<std::uint8_t> data;  // big-endian sample bytes as stored
};

Aiff ReadAiff(const std::string& path);

// The file holds exactly the media's first `frames` frames, read by its bytes and by sox.
void ExpectAiffHolds(const std::string& path, const FixtureMedia& m, std::int64_t frames);
