// The library's system entry and its version query.
#include <cstring>

#include "common/PluginApi.h"
#include "os/os_services.h"

extern "C" OMF_PLUGIN_API void omfGetVersion(char* buffer) {
  // Zeroed first and closed again at the last byte, so the copied text is terminated even if the
  // load writes nothing or fills its 255 characters.
  char text[256];
  std::memset(text, 0, sizeof text);
  os::LoadModuleString(1, text, 255);
  text[255] = '\0';
  std::strcpy(buffer, text);
}

#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD, LPVOID) {
  os::SetModuleHandle(module);
  return TRUE;
}
#endif
