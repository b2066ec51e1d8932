/*
 * Prints the readable account of a finished run from what the host recorded. PrintSummary walks
 * the outcome in a fixed order: selector calls, registration, opened sessions, messages, progress
 * count, imported or exported results, and finally reference counts and host checks. Two lookups
 * turn the plug-in's bare numbers into words, and both have an answer for numbers they don't know.
 * Nothing here changes the outcome.
 */
#include "Summary.h"

namespace {

struct MessageText {
  int number;
  const char* text;
};

// Searched from the top by number, so the order is only for the reader, but a duplicate number
// would hide the later entry.
const MessageText kMessages[] = {
    {3000, "The file is not an OMF file or could not be opened."},
    {3001, "The media of the OMF file could not be added to the session."},
    {3002, "There are no source files."},
    {3003, "The session's bit depth is not supported."},
    {3004, "The session's sample rate is not supported."},
    {3005, "There are no audio tracks."},
    {3006, "A source file could not be opened."},
    {3007, "A source file's bit depth does not match the session's."},
    {3008, "A clip names a source file that does not exist."},
    {3400, "Checking media files"},
    {3401, "Converting media file"},
    {3402, "Converting OMF file"},
    {3403, "Converting sound file"},
    {3404, "Extracting sound data"},
    {3405, "Making composition tracks"},
    {3406, "Making gain control points"},
    {3407, "Making media objects, encapsulating audio"},
    {3408, "Making media object references"},
    {3409, "Making tape reels"},
    {3500, "The conversion met a fatal error."},
    {3501, "A file has no sound data."},
    {3502, "No media was found, or reading it was stopped."},
    {3503, "There is not enough disk space, or an audio file could not be created."},
    {3504, "Stereo embedded media is not supported."},
    {3505, "Encapsulated WAVE files are not supported; export the source as separate audio files."},
    {3506, "The import created no track."},
    {3507, "The source media is shorter than, or does not match, what the session needs."},
    {3508, "The session starts before zero; the export goes on."},
    {3509, "A clip names an invalid source file; the export stops."},
    {3510, "A clip is longer than its source file; other editors may not import it properly."},
};

// Names the selector numbers of the recorded calls. Session open is 3 although it runs before
// terminate, which is 2, so the numbers don't give the calling order.
const char* SelectorName(std::uint32_t selector) {
  switch (selector) {
    case 0: return "initialise";
    case 1: return "start";
    case 2: return "terminate";
    case 3: return "session open";
    case 4: return "import";
    case 5: return "export";
    default: return "unknown";
  }
}

}  // namespace

// Looks in the table first, then falls back on ranges: 3100 gets the general toolkit text, while
// 3511 gets an empty string. The result is never null, so it can go straight to a %s.
const char* HostMessageText(int number) {
  for (const MessageText& m : kMessages)
    if (m.number == number) return m.text;
  if (number >= 3009 && number < 3400) return "The OMF toolkit reported an error.";
  return "";
}

// The outcome must hold a host, since it is dereferenced without a test. The import and export
// sections appear only if the run produced their data.
void PrintSummary(std::FILE* out, const std::string& direction, const refhost::RunOutcome& outcome) {
  const refhost::ReferenceHost& host = *outcome.host;
  std::fprintf(out, "%s run\n", direction.c_str());
  for (const refhost::CallRecord& call : host.calls())
    std::fprintf(out, "  selector %u (%s): %d\n", call.selector, SelectorName(call.selector), call.result);

  const refhost::RegistrarRecord& reg = host.registrar()->record();
  // Without a recorded guid the plug-in line is left out altogether.
  if (reg.guid)
    std::fprintf(out, "plug-in: \"%s\" %s, %zu file type(s)\n", reg.displayName.value_or("").c_str(),
                 reg.guid->c_str(), reg.fileTypesA.size());
  for (const std::string& path : host.sessionOpenPaths()) std::fprintf(out, "session opened: %s\n", path.c_str());

  const auto& messages = host.context().messages();
  std::fprintf(out, "host messages: %zu\n", messages.size());
  for (const refhost::MessageRecord& m : messages) {
    // Only this operation is printed with its own text; the others carry a number to look up.
    // Anything that isn't AddError is shown as a warning.
    if (m.op == "AddWarningText")
      std::fprintf(out, "  warning text: %s\n", m.text.value_or("").c_str());
    else
      std::fprintf(out, "  %s %d: %s\n", m.op == "AddError" ? "error" : "warning", m.number, HostMessageText(m.number));
  }
  std::fprintf(out, "progress reports: %zu\n", host.context().progress().size());

  // Null when the run has no import session, and the whole section is then skipped.
  if (const refhost::ImportSessionObject* s = host.importSession()) {
    std::size_t clips = 0;
    // Clips belong to tracks, so their total has to be added up track by track.
    for (const refhost::ImportTrackObject* t : s->tracks) clips += t->clips.size();
    std::fprintf(out, "imported: %zu media asset(s), %zu track(s), %zu clip(s)\n", s->mediaAssets.size(),
                 s->tracks.size(), clips);
    if (s->description) std::fprintf(out, "  description: %s\n", s->description->c_str());
  }
  if (outcome.exportFiles) {
    std::fprintf(out, "OMF file written: %s\n", outcome.exportFiles->omfWritten ? "yes" : "no");
    for (const std::string& path : outcome.exportFiles->deletedSourceFiles)
      std::fprintf(out, "  source file deleted: %s\n", path.c_str());
  }
  // These totals count entries, not references: one object leaked with +3 adds 1 to leaked, and
  // the +3 shows only on its own line.
  std::size_t leaked = 0, over = 0;
  // Each call carries its own audit, which lets a miscount be tied to the selector after which it
  // was seen.
  for (const refhost::CallRecord& call : host.calls()) {
    for (const refhost::CountEntry& e : call.audit.leaked)
      std::fprintf(out, "reference leaked after selector %u: %s (+%d)\n", call.selector, e.object.c_str(), e.extra);
    for (const refhost::CountEntry& e : call.audit.overReleased)
      std::fprintf(out, "reference over-released during selector %u: %s\n", call.selector, e.object.c_str());
    leaked += call.audit.leaked.size();
    over += call.audit.overReleased.size();
  }
  // A single entry of either kind, in any call, is enough to turn the verdict.
  std::fprintf(out, "reference counts: %s\n", leaked + over == 0 ? "clean after every call" : "NOT clean");
  for (const std::string& check : outcome.hostChecks) std::fprintf(out, "host check: %s\n", check.c_str());
}
