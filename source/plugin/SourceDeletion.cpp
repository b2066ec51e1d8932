/*
 * Passes the sources through three gates before any is deleted: the target lock, the identity of
 * the file at the target, and each source's own stamp. Either of the first two failing keeps every
 * source and returns with one warning. The third gate judges the sources one by one, so a changed
 * source does not keep the unchanged ones.
 */
#include "plugin/SourceDeletion.h"

#include "common/FileHelpers.h"
#include "plugin/ExportDriver.h"

namespace {

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += (text.empty() ? "" : "; ") + path;
  return text;
}

// The source as its copy found it, and still so.
bool Unchanged(const COMFbase& base, const std::string& path) {
  const auto copied = base.m_copiedSources.find(path);
  os::FileStamp now;
  // A path with no recorded copy, a record without a stamp, or a file that cannot be stamped now
  // counts as changed, so doubt keeps the source.
  return copied != base.m_copiedSources.end() && copied->second && os::StampByName(path, &now) &&
         now == *copied->second;
}

}  // namespace

void DeleteUnchangedSources(ExportContext& ctx, const std::vector<std::string>& paths, bool targetLocked) {
  if (paths.empty()) return;
  const COMFbase& base = *ctx.base;
  if (!targetLocked) {
    ReportKept(ctx, "Source files kept because the OMF file could not be locked against other exports: ",
               Joined(paths));
    return;
  }
  os::FileStamp standing;
  if (!base.m_landedFile || !os::StampByName(ctx.path, &standing) || !(standing == *base.m_landedFile)) {
    ReportKept(ctx, ("Source files kept because the file at \"" + ctx.path + "\" is not the one this export wrote: ").c_str(),
               Joined(paths));
    return;
  }
  std::vector<std::string> unchanged, changed;
  for (const std::string& path : paths) (Unchanged(base, path) ? unchanged : changed).push_back(path);
  DeleteFiles(unchanged);
  if (!changed.empty())
    ReportKept(ctx, "Source files kept because they changed while the export copied them: ", Joined(changed));
}
