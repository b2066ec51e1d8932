// Import is not available yet: the driver ends with the failure result.
#include "common/Log.h"
#include "plugin/Drivers.h"

bool ImportOmfFile(const std::u16string&, vesp::Ref<vesp::ImportSession> session) {
  LogPrintf(1, 0, "%s", "Import of OMF files is not available in this build.");
  session.Reset();
  return false;
}
