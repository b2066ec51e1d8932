/*
 * Runs a session document through a plug-in entry point and records what became of it and of its
 * files. Both kinds of run put files in place first, build a ReferenceHost with its session
 * object, give beforeRun a chance to adjust that host, and then make the calls. The host moves out
 * inside the RunOutcome, so the session objects outlive the run and can be inspected. An export is
 * judged by comparing files before and after, an import by checking the objects it left in the
 * session.
 */
#include "refhost/Runner.h"

#include <set>

#include "refhost/HostPaths.h"
#include "refhost/MediaSynth.h"

namespace refhost {

void PrepareSourceFiles(const ExportSessionModel& session) {
  for (const auto& file : session.sourceFiles)
    if (file && file->make && file->path) SynthesiseSourceFile(*file->path, *file->make, session.sampleRate);
}

RunOutcome RunExportDocument(const ExportDocument& document, EntryPoint entry, const BeforeRun& beforeRun) {
  PrepareSourceFiles(document.session);
  // Listed after the sources are synthesised and before the first call, so a path that never
  // existed cannot be counted as deleted.
  std::vector<std::string> present;
  for (const auto& file : document.session.sourceFiles)
    if (file && file->path && PathExists(*file->path)) present.push_back(*file->path);

  RunOutcome outcome;
  outcome.host = std::make_unique<ReferenceHost>(std::move(entry));
  outcome.host->MakeExportSession(document.session);
  if (beforeRun) beforeRun(*outcome.host);
  outcome.conversionResult = outcome.host->RunExport(document.path);

  ExportFiles files;
  files.omfWritten = PathExists(document.path);
  for (const std::string& path : present)
    if (!PathExists(path)) files.deletedSourceFiles.push_back(path);
  outcome.exportFiles = files;
  return outcome;
}

RunOutcome RunImportDocument(const ImportDocument& document, EntryPoint entry, const BeforeRun& beforeRun) {
  // A host hands out an existing folder; a file that is not there needs none.
  if (document.session.assetFolder && PathExists(document.path)) {
    std::error_code ec;
    std::filesystem::create_directories(FsPath(*document.session.assetFolder), ec);
  }
  RunOutcome outcome;
  outcome.host = std::make_unique<ReferenceHost>(std::move(entry));
  ImportSessionObject* session = outcome.host->MakeImportSession(document.session);
  if (beforeRun) beforeRun(*outcome.host);
  outcome.conversionResult = outcome.host->RunImport(document.path);
  outcome.hostChecks = CheckImport(*session);
  return outcome;
}

std::vector<std::string> CheckImport(const ImportSessionObject& session) {
  std::vector<std::string> checks;
  std::set<std::int32_t> assets;
  for (const MediaAssetObject* asset : session.mediaAssets) assets.insert(asset->id);
  for (const ImportTrackObject* track : session.tracks) {
    // The track's IDs are gathered before its clips are checked, because a cross-fade may link to
    // a clip that comes later in the list.
    std::set<std::int32_t> clipIds;
    for (const ImportClipObject* clip : track->clips) clipIds.insert(clip->id);
    for (const ImportClipObject* clip : track->clips) {
      const std::string& where = clip->path();
      if (clip->mediaAssetId && !assets.count(*clip->mediaAssetId))
        checks.push_back(where + ": media asset " + std::to_string(*clip->mediaAssetId) + " was never created");
      // Missing times count as 0. With a clip duration of 100, a fade of 90..100 passes and one of
      // 90..110 is reported.
      std::int64_t duration = clip->duration.value_or(0);
      for (const ImportFadeObject* fade : {clip->fadeIn, clip->fadeOut}) {
        if (!fade) continue;
        std::int64_t start = fade->record.startTime.value_or(0), end = fade->record.endTime.value_or(0);
        if (start < 0 || end < start || end > duration)
          checks.push_back(fade->path() + ": fade " + std::to_string(start) + ".." + std::to_string(end) +
                           " lies outside the clip's 0.." + std::to_string(duration));
      }
      for (const auto& link : {clip->crossFadeHeadClipId, clip->crossFadeTailClipId})
        if (link && !clipIds.count(*link))
          checks.push_back(where + ": cross-fade link to clip " + std::to_string(*link) + ", which the track lacks");
    }
  }
  return checks;
}

}  // namespace refhost
