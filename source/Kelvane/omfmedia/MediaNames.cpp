/*
 * Cuts file names out of paths, shortens text to a byte limit and finds audio extensions, all on
 * plain C strings.
 */
#include "Kelvane/omfmedia/MediaNames.h"

#include <cassert>
#include <cctype>
#include <cstring>

#include "common/Log.h"

bool CopyBounded(const char* text, char* out, std::size_t size) {
  std::size_t length = std::strlen(text);
  bool cut = length >= size;
  if (cut) {
    // Keeps one byte for the terminator. For abcé, 5 bytes long, and size 5, length drops to 4,
    // where the second byte of é stands, and then to 3, giving abc.
    length = size - 1;
    // Never end inside a multi-byte character.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
  return cut;
}

char* GetFileNameFromPath(const char* pszPath, char* pszFilename, std::size_t size) {
  assert(pszPath && "pszPath");
  assert(pszFilename && "pszFilename");
  if (!pszFilename || size == 0) return pszFilename;
  pszFilename[0] = '\0';
  if (!pszPath) return pszFilename;
  // A path that ends in a separator gives an empty name; one without separators is taken whole.
  const char* start = pszPath;
  // Macintosh locators separate folders, and the volume, with ':'.
  for (const char* p = pszPath; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
  if (CopyBounded(start, pszFilename, size)) LogPrintf(1, 0, "File name cut to %u bytes", static_cast<unsigned>(size - 1));
  return pszFilename;
}

char* FindKnownAudioExtension(char* name) {
  if (!name) return nullptr;
  char* dot = std::strrchr(name, '.');
  if (!dot) return nullptr;
  static const char* const kKnown[] = {"OMF", "SD2", "NUL", "AIF", "BWF", "WAV", "KV7"};
  const std::size_t length = std::strlen(dot + 1);
  // So .wav can match, but .aiff cannot.
  if (length != 3) return nullptr;
  char upper[4] = {};
  // toupper is undefined for most negative values, hence the unsigned cast.
  for (std::size_t i = 0; i < 3; ++i) upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(dot[1 + i])));
  for (const char* known : kKnown)
    if (std::strcmp(upper, known) == 0) return dot;
  return nullptr;
}
