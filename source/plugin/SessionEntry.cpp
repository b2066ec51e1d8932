// The exported entry point. No exception leaves it: the host gets the failure result instead.
#include <exception>

#include "common/Log.h"
#include "common/PluginApi.h"
#include "plugin/QuillaneInterface.h"

// The object is created on the first call and kept until the library's statics are destroyed, so
// the session path and the serializer last from one entry call to the next.
QuillaneInterface& PluginInstance() {
  static QuillaneInterface instance;
  return instance;
}

int SessionInterfaceDispatch(std::uint32_t selector, vesp::Object* hostObject) {
  QuillaneInterface& plugin = PluginInstance();
  // Done before any check, so a reference left by an earlier export is given up even if this call
  // is refused.
  plugin.ReleaseHostReference();
  if (selector > vesp::kSelectorExport) return vesp::kResultUnknownSelector;
  bool needsObject = selector == vesp::kSelectorInitialize || selector == vesp::kSelectorSessionOpen ||
                     selector == vesp::kSelectorImport || selector == vesp::kSelectorExport;
  // Startup and Shutdown need no object; the other cases use the pointer without a test of their
  // own and rely on this one.
  if (needsObject && !hostObject) return vesp::kResultMissingObject;

  // The selector alone decides which type hostObject is cast to; the caller must pass the matching
  // one.
  switch (selector) {
    case vesp::kSelectorInitialize: {
      auto* registrar = static_cast<vesp::Registrar*>(hostObject);
      registrar->SetOption(1, 0);
      return plugin.Initialize(registrar);
    }
    case vesp::kSelectorStartup:
      return plugin.Startup();
    case vesp::kSelectorShutdown:
      return plugin.Shutdown();
    case vesp::kSelectorSessionOpen:
      return plugin.SessionOpen(static_cast<vesp::SessionOpenRequest*>(hostObject));
    case vesp::kSelectorImport:
      return plugin.ImportSession(static_cast<vesp::ImportSession*>(hostObject));
    case vesp::kSelectorExport: {
      auto* session = static_cast<vesp::ExportSession*>(hostObject);
      plugin.SetHostReference(session->GetMessageList());
      return plugin.ExportSession(session);
    }
    default:
      return vesp::kResultUnknownSelector;
  }
}

extern "C" OMF_PLUGIN_API int SessionInterface(std::uint32_t selector, vesp::Object* hostObject) {
  try {
    return SessionInterfaceDispatch(selector, hostObject);
  } catch (const std::exception& e) {
    // Logging can throw as well, so it has its own guard; the host then still gets the failure
    // result.
    try {
      LogPrintf(1, 0, "Unexpected failure in selector %u: %s", selector, e.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      LogPrintf(1, 0, "Unexpected failure in selector %u", selector);
    } catch (...) {
    }
  }
  return vesp::kResultFailure;
}
