/*
 * Makes names usable as file names, either on a copied string or in place in a char buffer, with
 * one shared character test deciding what is replaced.
 */
#include "Kelvane/omfcore/NameHelpers.h"

#include <cstring>

std::int32_t IsValidFileNameChar(signed char c) {
  if (c < 32) return 0;
  return std::strchr("\"*/:<>?\\|", c) ? 0 : 1;
}

std::string WithValidFileNameChars(std::string name) {
  for (char& c : name)
    if (!IsValidFileNameChar(static_cast<signed char>(c))) c = '_';
  return name;
}

void MakeSafeFileName(char* name) {
  if (!name) return;
  if (name[0] == '\0') {
    // The empty case writes two bytes, so the caller's buffer must hold at least two.
    name[0] = 'x';
    name[1] = '\0';
    return;
  }
  std::size_t length = 0;
  for (; length < 256 && name[length] != '\0'; ++length)
    if (!IsValidFileNameChar(static_cast<signed char>(name[length]))) name[length] = '_';
  for (std::size_t i = 0; i < length && name[i] == ' '; ++i) name[i] = 'x';
  // Backwards from the last character, down to the second one.
  for (std::size_t i = length; i > 1 && name[i - 1] == ' '; --i) name[i - 1] = 'x';
}

std::string CleanName(const std::string& name) {
  char buffer[257] = {};
  // At most 255 bytes go into a zeroed buffer, so the text ends in a null even when strncpy stops
  // at its limit.
  std::strncpy(buffer, name.c_str(), 255);
  MakeSafeFileName(buffer);
  return buffer;
}
