/*
 * Loads a plug-in library, looks up its entry points and wraps the main one as a callable, with
 * one implementation for Windows and one for systems with dlopen. Open drops the previous library,
 * stores the new handle and then resolves the symbols, an order that matters because Symbol reads
 * the stored handle. Close clears the handle and both function pointers together. The default
 * plug-in path is built from the folder of the running executable.
 */
#include "refhost/PluginLoader.h"

#include "refhost/HostPaths.h"
#include "refhost/HostText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace refhost {

bool PluginLibrary::ResolveEntryPoints(const std::string& utf8Path) {
  m_sessionInterface = reinterpret_cast<vesp::SessionInterfaceFn>(Symbol(vesp::kSessionInterfaceSymbol));
  m_version = reinterpret_cast<VersionFn>(Symbol("omfGetVersion"));
  // The session entry point is required, so the library is unloaded again without it. The version
  // function may be missing; its pointer is then null and Open still succeeds.
  if (!m_sessionInterface) {
    m_error = utf8Path + " has no " + vesp::kSessionInterfaceSymbol + " entry point";
    Close();
    return false;
  }
  return true;
}

#ifdef _WIN32

namespace {
std::string SystemErrorText(DWORD code) {
  char* text = nullptr;
  // With the allocate flag, Windows stores a buffer address in text, which is why a pointer to the
  // pointer is passed and LocalFree must follow.
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : std::string();
  if (text) ::LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return "error " + std::to_string(code) + (out.empty() ? "" : ": " + out);
}
}  // namespace

bool PluginLibrary::Open(const std::string& utf8Path) {
  Close();
  std::u16string wide = ToUtf16(utf8Path);
  HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (!module) {
    m_error = "cannot load " + utf8Path + " (" + SystemErrorText(::GetLastError()) + ")";
    return false;
  }
  m_handle = module;
  return ResolveEntryPoints(utf8Path);
}

void PluginLibrary::Close() {
  if (m_handle) ::FreeLibrary(static_cast<HMODULE>(m_handle));
  m_handle = nullptr;
  m_sessionInterface = nullptr;
  m_version = nullptr;
}

void* PluginLibrary::Symbol(const char* name) const {
  if (!m_handle) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

std::string ExecutableFolder() {
  std::wstring buffer(32768, L'\0');
  DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  // A wchar_t is 16 bits on Windows, so copying unit by unit keeps the UTF-16 text intact.
  std::u16string wide(buffer.begin(), buffer.end());
  return FolderOf(ToUtf8(wide));
}

std::string DefaultPluginPath() { return ExecutableFolder() + "\\OMF.vesp"; }

#else

bool PluginLibrary::Open(const std::string& utf8Path) {
  Close();
  // RTLD_NOW makes unresolved functions fail here and not in the middle of a later call;
  // RTLD_LOCAL keeps the plug-in's symbols out of the lookup for libraries loaded later.
  void* handle = ::dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    m_error = "cannot load " + utf8Path + (why ? " (" + std::string(why) + ")" : std::string());
    return false;
  }
  m_handle = handle;
  return ResolveEntryPoints(utf8Path);
}

void PluginLibrary::Close() {
  if (m_handle) ::dlclose(m_handle);
  m_handle = nullptr;
  m_sessionInterface = nullptr;
  m_version = nullptr;
}

void* PluginLibrary::Symbol(const char* name) const { return m_handle ? ::dlsym(m_handle, name) : nullptr; }

std::string ExecutableFolder() {
  std::string buffer(4096, '\0');
  // The call adds no terminator and returns the length, hence the resize below. If it fails, the
  // folder is ".", and the default path becomes "./OMF.vesp".
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return ".";
  buffer.resize(static_cast<std::size_t>(n));
  return FolderOf(buffer);
}

std::string DefaultPluginPath() { return ExecutableFolder() + "/OMF.vesp"; }

#endif

// Captures the function pointer, not the library. Take it after Open, since before that it just
// returns -1, and do not call it once the library is closed.
EntryPoint PluginLibrary::Entry() const {
  vesp::SessionInterfaceFn fn = m_sessionInterface;
  return [fn](std::uint32_t selector, vesp::Object* object) { return fn ? fn(selector, object) : -1; };
}

}  // namespace refhost
