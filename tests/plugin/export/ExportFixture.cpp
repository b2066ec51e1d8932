/*
 * Installs a writer that copies the description it is handed instead of producing an OMF file,
 * then plays the outcome the test asked for. ExportRun registers the writer on construction, Run
 * sends a session through the plug-in's entry point, and CaptureWriter fills m_description on the
 * way. The free functions build sessions and clips with the defaults that the tests' expected
 * texts rely on.
 */
#include "plugin/export/ExportFixture.h"

#include "Kelvane/KvOMfI/ExportBridge.h"
#include "plugin/QuillaneInterface.h"
#include "os/os_services.h"
#include "refhost/Builders.h"

namespace {

// The registered writer is a plain function that gets only the description, so it finds its run
// here. One ExportRun may be alive at a time: a second would take over the captures, and its end
// would unregister the writer for both.
ExportRun* g_current = nullptr;

// Captures first, then reports sources, throws or writes, so the description is filled even in a
// run that fails. Strings and points are copied into the run's own containers, so tests can read
// them after the export has ended.
omfErr_t CaptureWriter(CKvOmf* omf) {
  ExportRun& run = *g_current;
  CapturedDescription& d = run.m_description;
  d.written = true;
  d.sessionName = omf->szSessionName;
  d.outputPath = omf->szOutputPath;
  d.mediaFolder = omf->strMediaFolder;
  d.sampleRate = omf->nSampleRate;
  d.eventCount = omf->nEventCount;
  d.trackCount = omf->nTrackCount;
  d.editRateNum = omf->nEditRateNum;
  d.editRateDen = omf->nEditRateDen;
  d.startOffset = omf->nStartOffset;
  d.dropFrame = omf->bDropFrame;
  d.embedMedia = omf->bEmbedMedia;
  // The nested lists are flattened in order, so a test's track index counts on from one inner list
  // to the next.
  for (auto* list = omf->pTrackLists->head; list; list = list->next) {
    for (auto* t = list->item->head; t; t = t->next) {
      CKvOmfTrack* track = t->item;
      // Gain and pan are integers in which 536870912 (2^29) means 1.0; 268435456 gives 0.5.
      CapturedTrack ct{track->szTrackName, track->nGainNum / 536870912.0, track->nPanNum / 536870912.0, {}};
      for (auto* e = track->eventList.head; e; e = e->next) {
        const eventRecord& r = e->item->record;
        // Filled by position, so the order must match CapturedEvent: two swapped integers would
        // still compile. The empty braces at the end are gain and pan, filled below.
        CapturedEvent ce{r.szClipName.c_str(), r.szFullPath.c_str(), r.szChannelFileName.c_str(), r.szMediaLocator.c_str(),
                         r.nEditPoint, r.nLength, r.nRampUpLength, r.nRampUpHalfLength, r.nRampDownLength,
                         r.nRampDownHalfLength, r.nDatasetOffset, r.nClipID, r.nNumChannels, r.nFileSamples,
                         r.nFileType, r.fStartGain, r.fClipGain, r.fChannelGain, {}, {}};
        for (auto* p = r.gainList.head; p; p = p->next) ce.gain.emplace_back(p->item.position, p->item.value);
        for (auto* p = r.panList.head; p; p = p->next) ce.pan.emplace_back(p->item.position, p->item.value);
        ct.events.push_back(ce);
      }
      d.tracks.push_back(ct);
    }
  }
  for (const std::string& path : run.embedded) omf->embeddedSourceChannels.emplace(path, 0);
  for (const auto& channel : run.embeddedChannels) omf->embeddedSourceChannels.insert(channel);
  // What the writer reports of the files it read and wrote: the sources as their copies found
  // them, and the file it put at the output path.
  for (const auto& channel : omf->embeddedSourceChannels) {
    os::FileStamp stamp;
    // A source that cannot be stamped gets no entry; one with several channels shares a single
    // entry under its path.
    if (os::StampByName(channel.first, &stamp)) omf->copiedSources[channel.first] = stamp;
  }
  // Thrown before the output is written, so a run with a throw code leaves no "OMF" file from
  // here.
  if (run.throwCode != 0) throw run.throwCode;
  if (run.writerResult == 0 && WriteWholeFile(omf->szOutputPath, "OMF")) {
    os::FileStamp stamp;
    // Stamped before the swap below, so landedFile keeps the identity of the writer's own file.
    if (os::StampByName(omf->szOutputPath, &stamp)) omf->landedFile = stamp;
    if (run.replaceOutput) {
      // The other file is moved into place because a rewrite in place would keep the old file's
      // identity.
      const std::string other = std::string(omf->szOutputPath) + ".other";
      if (WriteWholeFile(other, "another program's file")) os::MoveFileReplace(other, omf->szOutputPath);
    }
  }
  return run.writerResult;
}

}  // namespace

ExportRun::ExportRun() {
  g_current = this;
  SetOmfExportWriter(&CaptureWriter);
}

ExportRun::~ExportRun() {
  SetOmfExportWriter(nullptr);
  g_current = nullptr;
}

refhost::RunOutcome ExportRun::Run(refhost::ExportSessionModel spec) {
  refhost::ExportDocument document{File("out.omf"), std::move(spec)};
  refhost::RunOutcome outcome = refhost::RunExportDocument(document, &SessionInterface);
  return outcome;
}

// Drops the two header lines, so the log must hold at least those.
std::vector<std::string> ExportRun::LogBody() const {
  std::vector<std::string> lines = m_log.LogLines();
  return std::vector<std::string>(lines.begin() + 2, lines.end());
}

// Compares whole lines: part of a line does not match, and a line break that belongs to the logged
// text must be in the expected one.
bool ExportRun::Logged(const std::string& line) const {
  for (const std::string& l : LogBody())
    if (l == line) return true;
  return false;
}

std::vector<refhost::MessageRecord> ExportRun::Messages(const refhost::RunOutcome& outcome) {
  return outcome.host->context().messages();
}

refhost::SourceFileModel ExportRun::WaveSource(std::int32_t id, const std::string& name, std::int64_t frames,
                                              std::int32_t bits, std::int32_t channels) const {
  refhost::SourceFileModel s;
  s.id = id;
  s.path = File(name);
  s.sampleCount = frames;
  refhost::SynthRequest make;
  // Only a lower-case ".wav" after at least one character selects wav: "a.wav" does, "a.WAV"
  // becomes aif.
  make.format = name.size() > 4 && name.substr(name.size() - 4) == ".wav" ? "wav" : "aif";
  make.bits = bits;
  make.channels = channels;
  make.frames = frames;
  s.make = make;
  return s;
}

refhost::ExportSessionModel SessionWith(std::vector<refhost::SourceFileModel> sources,
                                       std::vector<refhost::TrackModel> tracks) {
  refhost::ExportSessionModel spec;
  for (auto& s : sources) spec.sourceFiles.emplace_back(std::move(s));
  for (auto& t : tracks) spec.tracks.emplace_back(std::move(t));
  // Only a single track gets the companion; an empty list stays empty for callers that fill
  // spec.tracks themselves.
  if (spec.tracks.size() == 1) {
    refhost::TrackModel video;
    video.kind = 2;
    video.name = "Picture";
    spec.tracks.emplace_back(video);
  }
  return spec;
}

refhost::ClipModel Clip(std::int32_t id, std::int32_t fileId, std::int64_t start, std::int64_t duration,
                       std::int64_t inPoint) {
  return refhost::Clip(id, fileId, start, duration, inPoint, "clip " + std::to_string(id));
}
