// Seeded export sessions of the kinds a user makes: several tracks of 1, 2 and 6 channels, clips
// with in points, gaps, fades, cross-fades, clip gain and its automation, pan and its automation,
// names with blanks and non-ASCII letters, and clips that share a source file.
#pragma once

#include <cstdint>
#include <string>

#include "refhost/ExportModel.h"

// Source files go to `mediaFolder`, which must exist or be creatable by the runner.
refhost::ExportSessionModel GenerateSession(std::uint32_t seed, const std::string& mediaFolder);
