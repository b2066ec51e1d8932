// One round trip through the loaded plug-in: the session exported to an OMF file, the file
// imported back into a fresh host session.
#pragma once

#include <string>

#include "refhost/ExportModel.h"
#include "refhost/PluginLoader.h"
#include "refhost/Runner.h"

struct RoundTrip {
  std::string omfPath;
  std::string assetFolder;
  refhost::RunOutcome exported;
  refhost::RunOutcome imported;
  const refhost::ImportSessionObject& session() const { return *imported.host->importSession(); }
};

// Source paths of `model` are taken as they are; the OMF file and the asset folder go to `folder`.
RoundTrip RunRoundTrip(const refhost::ExportSessionModel& model, bool embed, const std::string& folder,
                       refhost::PluginLibrary& plugin);
