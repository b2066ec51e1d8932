/*
 * Drives a plug-in through its entry point as an editor would, recording each call's selector,
 * result and audit. Host objects are made in one shared context. A session must be made before its
 * run; the run then sends a fixed sequence of selectors through Call, which does the recording.
 */
#include "refhost/ReferenceHost.h"

#include <stdexcept>

namespace refhost {

ReferenceHost::ReferenceHost(EntryPoint entry) : m_entry(std::move(entry)) {
  m_registrar = m_context.Make<RegistrarObject>("registrar");
}

SessionOpenRequestObject* ReferenceHost::MakeOpenRequest(const std::string& filePath) {
  // The path is added first, so the size minus one numbers the requests from openRequest[0].
  m_openPaths.push_back(filePath);
  return m_context.Make<SessionOpenRequestObject>("openRequest[" + std::to_string(m_openPaths.size() - 1) + "]",
                                                  filePath);
}

ExportSessionObject* ReferenceHost::MakeExportSession(ExportSessionModel model) {
  // Making another session changes which one RunExport uses; only the latest is remembered.
  m_exportSession = m_context.Make<ExportSessionObject>("exportSession", std::move(model));
  return m_exportSession;
}

ImportSessionObject* ReferenceHost::MakeImportSession(ImportSessionModel model) {
  m_importSession = m_context.Make<ImportSessionObject>("importSession", std::move(model));
  return m_importSession;
}

int ReferenceHost::Call(std::uint32_t selector, vesp::Object* hostObject) {
  // The two journal lines bracket whatever is journaled during the call.
  m_context.Journal("SessionInterface(" + std::to_string(selector) + ")");
  int result = m_entry(selector, hostObject);
  m_context.Journal("SessionInterface(" + std::to_string(selector) + ") -> " + std::to_string(result));
  const Tracked* expectedHold = nullptr;
  // For selector 5 the export session's message list is passed to the audit as the expected hold;
  // other calls pass null.
  if (selector == 5 && hostObject) {
    if (auto* session = dynamic_cast<ExportSessionObject*>(hostObject)) expectedHold = session->messageList();
  }
  m_calls.push_back({selector, result, m_context.TakeAudit(selector, expectedHold)});
  return result;
}

// Sends selectors 0, 1, 3, the conversion itself and then 2, without stopping when one returns an
// error. Only the conversion's result is returned; the others are kept in m_calls.
int ReferenceHost::RunConversion(std::uint32_t selector, vesp::Object* session, const std::string& filePath) {
  if (!session) throw std::logic_error("the session must be made before the run");
  Call(0, m_registrar);
  Call(1, nullptr);
  Call(3, MakeOpenRequest(filePath));
  int result = Call(selector, session);
  Call(2, nullptr);
  return result;
}

int ReferenceHost::RunExport(const std::string& filePath) { return RunConversion(5, m_exportSession, filePath); }

int ReferenceHost::RunImport(const std::string& filePath) { return RunConversion(4, m_importSession, filePath); }

// Also true when no call has been made.
bool ReferenceHost::AllAuditsClean() const {
  for (const CallRecord& call : m_calls)
    if (!call.audit.Clean()) return false;
  return true;
}

}  // namespace refhost
