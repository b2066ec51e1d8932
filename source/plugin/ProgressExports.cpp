// Exported constructors of the progress object for hosts that use it without a session.
#include "common/PluginApi.h"

class CProgressDlg;

extern "C" OMF_PLUGIN_API CProgressDlg* CreateProgressDlgObj() { return nullptr; }
extern "C" OMF_PLUGIN_API void DeleteProgressDlgObj(CProgressDlg*) {}
