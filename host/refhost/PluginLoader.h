// Opens the plug-in library by path as an editor does (dlopen, or LoadLibraryW with a UTF-16
// path) and finds its entry points by name.
#pragma once

#include <string>

#include "refhost/ReferenceHost.h"
#include "vesp/SessionInterface.h"

namespace refhost {

class PluginLibrary {
 public:
  using VersionFn = void (*)(char* buffer);

  PluginLibrary() = default;
  ~PluginLibrary() { Close(); }
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // False with error() set when the library cannot be opened or has no SessionInterface.
  bool Open(const std::string& utf8Path);
  void Close();
  bool IsOpen() const { return m_handle != nullptr; }
  const std::string& error() const { return m_error; }

  void* Symbol(const char* name) const;
  vesp::SessionInterfaceFn sessionInterface() const { return m_sessionInterface; }
  VersionFn omfGetVersion() const { return m_version; }
  EntryPoint Entry() const;

 private:
  bool ResolveEntryPoints(const std::string& utf8Path);
  void* m_handle = nullptr;
  vesp::SessionInterfaceFn m_sessionInterface = nullptr;
  VersionFn m_version = nullptr;
  std::string m_error;
};

// The folder of the running executable (UTF-8), where the build puts the plug-in beside it.
std::string ExecutableFolder();
// "OMF.vesp" in that folder.
std::string DefaultPluginPath();

}  // namespace refhost
