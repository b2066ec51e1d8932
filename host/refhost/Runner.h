// Runs a whole session document through a plug-in entry point: prepares the files the document
// asks for, drives the selectors in the host's order and looks at the files afterwards.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "refhost/ExportModel.h"
#include "refhost/ImportConfig.h"
#include "refhost/ReferenceHost.h"

namespace refhost {

struct ExportFiles {
  bool omfWritten = false;
  std::vector<std::string> deletedSourceFiles;  // present before the run, gone after it
};

struct RunOutcome {
  std::unique_ptr<ReferenceHost> host;
  int conversionResult = 0;
  std::optional<ExportFiles> exportFiles;   // export runs only
  std::vector<std::string> hostChecks;      // what a real host would mind; reported, not failures
  bool Succeeded() const { return conversionResult == 0; }
};

using BeforeRun = std::function<void(ReferenceHost&)>;

// Writes every source file that carries a `make` entry.
void PrepareSourceFiles(const ExportSessionModel& session);

RunOutcome RunExportDocument(const ExportDocument& document, EntryPoint entry, const BeforeRun& beforeRun = {});
// Makes the asset folder when the configuration names one that does not exist yet.
RunOutcome RunImportDocument(const ImportDocument& document, EntryPoint entry, const BeforeRun& beforeRun = {});

// The checks of a finished import: clips naming no created asset, fades outside their clip,
// cross-fade links naming no clip of the track.
std::vector<std::string> CheckImport(const ImportSessionObject& session);

}  // namespace refhost
