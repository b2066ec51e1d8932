// How the plug-in's OMF code reports a toolkit failure: logged, shown to the user unless quiet,
// and thrown as the integer code that the readers and the export bridge catch.
#pragma once

#include "omfi/OMToolkit.h"

class CProgressDlg;

// Codes that are logged and thrown without warning the user.
bool IsQuietOmfError(omfErr_t code);

// Logs the toolkit's text, warns the host through the registered progress object unless the code
// is quiet, and throws the code as an int.
[[noreturn]] void RaiseOmfError(omfErr_t code);

// Where RaiseOmfError adds its warnings; null when no conversion has registered one.
void SetRaiseProgress(CProgressDlg* progress);
CProgressDlg* GetRaiseProgress();

// The media engine's own failures, thrown as integers like the toolkit's codes so that the same
// catchers take them; they log and warn nothing of their own.
enum MediaFailureCode : int {
  kMediaNoSoundKind = 0,       // the file has no sound data kind: the channel is not made
  kMediaTooManyChannels = -1,  // a master mob holds more channels than a media object keeps
};
[[noreturn]] inline void RaiseMediaFailure(MediaFailureCode code) { throw static_cast<int>(code); }

// Raises every code but success: the toolkit call sites that have no answer of their own to give.
inline void Check(omfErr_t code) {
  if (code != OM_ERR_NONE) RaiseOmfError(code);
}
