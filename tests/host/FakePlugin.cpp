// A stand-in plug-in library for omfhost's own tests: it answers every selector with success
// and reports progress, so that the host's success path, progress display and result document
// can be checked before the real conversions exist.
#include <cstdint>

#include "vesp/SessionInterface.h"

#if defined(_WIN32)
#define FAKE_PLUGIN_API __declspec(dllexport)
#else
#define FAKE_PLUGIN_API __attribute__((visibility("default")))
#endif

extern "C" FAKE_PLUGIN_API int SessionInterface(std::uint32_t selector, vesp::Object* hostObject) {
  if (selector == vesp::kSelectorExport && hostObject) {
    auto* session = static_cast<vesp::ExportSession*>(hostObject);
    for (std::uint32_t percent : {0u, 50u, 100u}) session->ReportProgress(percent, 100, 0, u"Fake export");
    if (vesp::MessageList* list = session->GetMessageList()) list->AddWarning(3508);
  }
  if (selector == vesp::kSelectorImport && hostObject) {
    auto* session = static_cast<vesp::ImportSession*>(hostObject);
    session->ReportProgress(0, 100, 0, nullptr);
    session->ReportProgress(60, 100, 3402, nullptr);
    session->SetDescription(u"OMFI 2");
    session->CompleteImport(true, -3.0);
    session->ReportProgress(100, 100, 0, nullptr);
  }
  return 0;
}
