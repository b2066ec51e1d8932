// Import and export are not available yet: both drivers end with the failure result.
#include "common/Log.h"
#include "plugin/Drivers.h"

bool ImportOmfFile(const std::u16string&, vesp::Ref<vesp::ImportSession> session) {
  LogPrintf(1, 0, "%s", "Import of OMF files is not available in this build.");
  session.Reset();
  return false;
}

bool ExportOmfFile(const std::u16string&, vesp::Ref<vesp::ExportSession> session) {
  LogPrintf(1, 0, "%s", "Export of OMF files is not available in this build.");
  session.Reset();
  return false;
}
