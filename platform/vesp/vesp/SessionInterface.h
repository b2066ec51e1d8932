// Host SDK: the base class of a session plug-in and the entry point the host calls.
#pragma once

#include "vesp/ExportSession.h"
#include "vesp/ImportSession.h"

namespace vesp {

enum Selector : std::uint32_t {
  kSelectorInitialize = 0,
  kSelectorStartup = 1,
  kSelectorShutdown = 2,
  kSelectorSessionOpen = 3,
  kSelectorImport = 4,
  kSelectorExport = 5,
};

enum Result : int {
  kResultOk = 0,
  kResultUnknownSelector = -2,
  kResultNotImplemented = -3,
  kResultFailure = -4,
  kResultMissingObject = -6,
};

class SessionInterface {
 public:
  SessionInterface() = default;
  SessionInterface(const SessionInterface&) = delete;
  SessionInterface& operator=(const SessionInterface&) = delete;

  virtual ~SessionInterface() { m_hostReference.Reset(); }
  virtual int Initialize(vesp::Registrar*) { return 0; }
  virtual int Startup() { return 0; }
  virtual int Shutdown() { return 0; }
  virtual int SessionOpen(vesp::SessionOpenRequest*) { return kResultNotImplemented; }
  virtual int ImportSession(vesp::ImportSession*) { return kResultNotImplemented; }
  virtual int ExportSession(vesp::ExportSession*) { return kResultNotImplemented; }

  // Adds a reference to the new object, keeps it, and releases the one held before.
  void SetHostReference(Object* object) {
    Ref<Object> next = Ref<Object>::Retain(object);
    std::swap(next, m_hostReference);
  }
  void ReleaseHostReference() { m_hostReference.Reset(); }
  Object* HostReference() const { return m_hostReference.get(); }

 private:
  Ref<Object> m_hostReference;
};

// The plug-in library's entry point, found by name.
using SessionInterfaceFn = int (*)(std::uint32_t selector, Object* hostObject);
inline constexpr const char* kSessionInterfaceSymbol = "SessionInterface";

}  // namespace vesp
