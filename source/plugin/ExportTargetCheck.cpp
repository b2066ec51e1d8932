/*
 * Splits the folder from the export path, asks FolderIsWritable about it, and on refusal sends the
 * same line to the log and the host's message list, so the caller need only stop.
 */
#include "plugin/ExportTargetCheck.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/WritableFolder.h"

bool CheckExportTargetFolder(ExportContext& ctx) {
  std::string name, folder;
  SplitPath(ctx.path, &name, &folder);
  // A bare file name is made in the current folder.
  if (FolderIsWritable(folder.empty() ? std::string("./") : folder)) return true;
  std::string line;
  FormatString(line, "The OMF file cannot be written: its folder does not exist or does not take new files: %s",
               folder.empty() ? "." : folder.c_str());
  LogPrintf(1, 0, "%s", line.c_str());
  ctx.AddWarningText(line);
  return false;
}
