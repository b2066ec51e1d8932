// Rate helpers shared by the export's driver and the OMF writer.
#pragma once

#include <cstdint>

// Nominal frames per second of a rational frame rate: 30 for 30, 60 and 15 (29.97 and 59.94
// included), 25 for 25 and 50, 24 for 24 (23.976 included), 0 for every other rate.
std::int16_t GetNominalFps(std::int32_t numerator, std::int32_t denominator);
