#include "RoundTripRun.h"

#include "refhost/HostPaths.h"

RoundTrip RunRoundTrip(const refhost::ExportSessionModel& model, bool embed, const std::string& folder,
                       refhost::PluginLibrary& plugin) {
  RoundTrip trip;
  const char* mode = embed ? "embedded" : "referenced";
  // Referenced media is looked for beside the file, as a user keeps the two.
  std::string omfFolder = folder;
  for (const auto& file : model.sourceFiles)
    if (!embed && file && file->path) omfFolder = refhost::FolderOf(*file->path);
  trip.omfPath = refhost::ResolveAgainst(omfFolder, std::string(mode) + ".omf");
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
