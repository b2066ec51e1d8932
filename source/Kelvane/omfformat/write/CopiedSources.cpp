/*
 * Keeps one stamp per copied path, emptied once two copies disagree.
 */
#include "Kelvane/omfformat/write/CopiedSources.h"

#include "Kelvane/KvOMfI.h"
#include "Kelvane/omfformat/write/OMFExportCopy.h"
#include "os/os_services.h"

void NoteCopiedSource(CKvOmf& omf, const std::string& path, const SampleSource& source) {
  std::optional<os::FileStamp> now;
  os::FileStamp stamp;
  if (source.Stamp(&stamp)) now = stamp;
  const auto [at, first] = omf.copiedSources.emplace(path, now);
  // An emptied entry stays empty, since any later stamp differs from it.
  if (!first && at->second != now) at->second.reset();
}
