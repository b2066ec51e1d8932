/*
 * Turns a toolkit failure into a thrown int, after logging its text and, unless the code is a
 * quiet one, adding a warning to the registered progress object.
 */
#include "Kelvane/omfcore/RaiseOmfError.h"

#include "Kelvane/OmfDllProgressDlg.h"
#include "common/Log.h"

namespace {

// Not owned: register null or another object before this one is deleted.
CProgressDlg* g_pRaiseProgress = nullptr;

}  // namespace

bool IsQuietOmfError(omfErr_t code) {
  return code == OM_ERR_CODEC_INVALID || code == OM_ERR_AIFC_DATA || code == OM_ERR_WAVE_DATA ||
         code == OM_ERR_NULLOBJECT || code == OM_ERR_MOB_NOT_FOUND || code == OM_ERR_NO_MORE_OBJECTS;
}

void RaiseOmfError(omfErr_t code) {
  const char* text = omfsErrorText(code);
  LogPrintf(1, 0, "%s", text);
  if (!IsQuietOmfError(code) && g_pRaiseProgress) g_pRaiseProgress->AddToWarning(text, 0, 0);
  throw static_cast<int>(code);
}

void SetRaiseProgress(CProgressDlg* progress) { g_pRaiseProgress = progress; }
CProgressDlg* GetRaiseProgress() { return g_pRaiseProgress; }
