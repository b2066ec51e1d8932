// Any bytes as a session document: a DocumentError or a document, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "refhost/Documents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    refhost::ParseExportDocument(text, "/base");
  } catch (const refhost::DocumentError&) {
  }
  try {
    refhost::ParseImportDocument(text, "/base");
  } catch (const refhost::DocumentError&) {
  }
  return 0;
}
