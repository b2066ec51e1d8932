// The toolkit session: the fixed product identification, the open files, the media-layer hooks.
#include <algorithm>
#include <new>

#include "FileState.h"
#include "media/MediaHooks.h"

// Set by omfsSessionStart once the session is complete, and null again after omfsSessionStop has
// deleted it.
ToolkitSession* omfsActiveSession = nullptr;

namespace {

constexpr ProductIdentification kProduct = {
    "Velmora Products LLC.", "Ostrand Soundloom Quillane OMF Converter", "7.0.0.1", 551, "Pc", {0, 0, 100, 0, 2},
};

omfErr_t AnswerZero(ToolkitSession*) { return OM_ERR_NONE; }

}  // namespace

bool omfsSessionIsValid(const ToolkitSession* session) { return session && session->state; }

omfErr_t omfsSessionStart() {
  // A session dropped without a stop is forgotten, not reused.
  auto* session = new (std::nothrow) ToolkitSession{};
  if (!session) return OM_ERR_BADSESSIONOPEN;
  // The session is published only after both allocations succeed, so a failed start leaves the
  // previous omfsActiveSession in place.
  session->state = new (std::nothrow) ToolkitSessionState{};
  if (!session->state) {
    delete session;
    return OM_ERR_BADSESSIONOPEN;
  }
  session->identification = kProduct;
  session->statusHook = AnswerZero;
  omfsActiveSession = session;
  return OM_ERR_NONE;
}

omfErr_t omfsSessionStop() {
  ToolkitSession* session = omfsActiveSession;
  if (!omfsSessionIsValid(session)) return OM_ERR_BAD_SESSION;
  omfErr_t result = OM_ERR_NONE;
  // Files still open are released; one still being created is discarded, never half written.
  while (!session->state->openFiles.empty()) {
    // Whichever call handles the file must also take it off openFiles, since the loop ends only
    // when that list is empty.
    ToolkitFile* file = session->state->openFiles.back();
    omfErr_t e = file->container->writable() ? DiscardFile(file) : omfsFileCloseAndFree(file);
    // The first error is the one reported, and the remaining files are still released.
    if (e != OM_ERR_NONE && result == OM_ERR_NONE) result = e;
  }
  // Runs after the files are gone but before the state is deleted, because the hook is handed the
  // session and may still use it.
  if (session->mediaCloseHook) session->mediaCloseHook(session);
  delete session->state;
  session->state = nullptr;
  delete session;
  omfsActiveSession = nullptr;
  return result;
}

omfErr_t omfmJpegTablesInstall(ToolkitSession* session) {
  return omfsSessionIsValid(session) ? OM_ERR_NONE : OM_ERR_BAD_SESSION;
}

omfErr_t omfmCodecTablesInit(ToolkitSession* session) {
  if (!omfsSessionIsValid(session)) return OM_ERR_BAD_SESSION;
  // A hook already installed is kept, so calling this twice changes nothing.
  if (!session->mediaCloseHook) session->mediaCloseHook = omfmCodecTablesRelease;
  session->mediaReady = true;
  return OM_ERR_NONE;
}

omfErr_t omfmInit(ToolkitSession* session) {
  omfErr_t e = omfmJpegTablesInstall(session);
  return e != OM_ERR_NONE ? e : omfmCodecTablesInit(session);
}

void omfmCodecTablesRelease(ToolkitSession* session) {
  // Checks only for null, not for a valid session, since it also serves as the close hook during a
  // stop.
  if (!session) return;
  session->mediaReady = false;
  ReleaseRawMediaFiles(session);
}
