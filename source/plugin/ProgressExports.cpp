// Exported constructors of the progress object for hosts that use it without a session. They
// live with the entry point so that the library always carries the object and its exports.
#include <cassert>

#include "Kelvane/OmfDllProgressDlg.h"

extern "C" CProgressDlg* CreateProgressDlgObj() { return new CProgressDlg(); }

extern "C" void DeleteProgressDlgObj(CProgressDlg* pDlg) {
  assert(pDlg);
  delete pDlg;
}
