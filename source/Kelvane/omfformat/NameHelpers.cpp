/*
 * Rejects control codes, bytes from 0x80 up, which are negative here, and the characters Windows
 * bars from file names.
 */
#include "Kelvane/omfformat/NameHelpers.h"

#include <cstring>

std::int32_t IsValidFileNameChar(signed char c) {
  if (c < 32) return 0;
  return std::strchr("\"*/:<>?\\|", c) ? 0 : 1;
}
