// The file is made beside its target: a target folder that is missing or cannot be written ends
// the export before any source is read, with the folder named, rather than deep in the write.
#pragma once

#include "plugin/ExportDriver.h"

// False, with one warning naming the folder, when the folder of the export's path cannot take
// a new file.
bool CheckExportTargetFolder(ExportContext& ctx);
