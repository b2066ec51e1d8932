#include "RoundTripRun.h"

#include "refhost/HostPaths.h"

RoundTrip RunRoundTrip(const refhost::ExportSessionModel& model, bool embed, const std::string& folder,
                       refhost::PluginLibrary& plugin) {
  RoundTrip trip;
  const char* mode = embed ? "embedded" : "referenced";
  // The OMF file lands in another folder than its sources: referenced media must be found
  // where the user keeps it, not only beside the file.
  trip.omfPath = refhost::ResolveAgainst(folder, std::string(mode) + ".omf");
  trip.assetFolder = refhost::ResolveAgainst(folder, std::string(mode) + "-assets");

  refhost::ExportDocument exportDoc;
  exportDoc.path = trip.omfPath;
  exportDoc.session = model;
  exportDoc.session.embedMedia = embed;
  trip.exported = refhost::RunExportDocument(exportDoc, plugin.Entry());

  refhost::ImportDocument importDoc;
  importDoc.path = trip.omfPath;
  importDoc.session.assetFolder = trip.assetFolder;
  trip.imported = refhost::RunImportDocument(importDoc, plugin.Entry());
  return trip;
}
