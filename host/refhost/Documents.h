// The reference host's three JSON documents: an export session ("refhost-export/1"), an import
// configuration ("refhost-import/1") and the recorded result of either ("refhost-result/1").
#pragma once

#include <stdexcept>
#include <string>

#include "refhost/ExportModel.h"
#include "refhost/ImportConfig.h"
#include "refhost/Runner.h"

namespace refhost {

class DocumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kExportFormat = "refhost-export/1";
inline constexpr const char* kImportFormat = "refhost-import/1";
inline constexpr const char* kResultFormat = "refhost-result/1";

// The "format" member of a document; throws DocumentError when the text is no JSON object.
std::string DocumentFormat(const std::string& text);

// Relative paths in the document (the OMF path, source files, the asset folder) are taken
// against `baseFolder`, normally the document's own folder.
ExportDocument ParseExportDocument(const std::string& text, const std::string& baseFolder);
ImportDocument ParseImportDocument(const std::string& text, const std::string& baseFolder);

std::string ResultDocument(const RunOutcome& outcome);

std::string ReadTextFile(const std::string& path);  // throws DocumentError when it cannot
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace refhost
