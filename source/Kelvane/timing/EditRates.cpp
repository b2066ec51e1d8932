/*
 * Rounds a rational frame rate up to a whole number and folds it to 30, 25 or 24, so 30000/1001
 * gives 30.
 */
#include "Kelvane/timing/EditRates.h"

#include <cmath>

std::int16_t GetNominalFps(std::int32_t numerator, std::int32_t denominator) {
  double value = denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
  float whole = static_cast<float>(std::ceil(value));
  if (whole == 30.0f || whole == 60.0f || whole == 15.0f) return 30;
  if (whole == 25.0f || whole == 50.0f) return 25;
  if (whole == 24.0f) return 24;
  return 0;
}
