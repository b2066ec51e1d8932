/*
 * Clears leftovers beside an export's target; a file that cannot be removed is passed over without
 * a log line.
 */
#include "Kelvane/omfformat/write/StaleTemporaries.h"

#include "common/Log.h"
#include "os/os_services.h"

void RemoveStaleTemporaries(const std::string& target) {
  for (const std::string& path : os::ExistingTemporarySiblings(target))
    if (os::RemoveUnlessHeld(path))
      LogPrintf(1, 0, "Removed \"%s\", left behind by an export to the same file that did not finish.", path.c_str());
}
