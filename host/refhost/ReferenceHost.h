// The reference host: makes the host objects of one run, calls the plug-in's entry point with
// them in the host's order, and audits every reference count after every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "refhost/BasicObjects.h"
#include "refhost/ExportObjects.h"
#include "refhost/ImportObjects.h"

namespace refhost {

using EntryPoint = std::function<int(std::uint32_t selector, vesp::Object* hostObject)>;

struct CallRecord {
  std::uint32_t selector = 0;
  int result = 0;
  Audit audit;
};

class ReferenceHost {
 public:
  explicit ReferenceHost(EntryPoint entry);

  HostContext& context() { return m_context; }
  const HostContext& context() const { return m_context; }

  RegistrarObject* registrar() { return m_registrar; }
  const RegistrarObject* registrar() const { return m_registrar; }
  SessionOpenRequestObject* MakeOpenRequest(const std::string& filePath);
  ExportSessionObject* MakeExportSession(ExportSessionModel model);
  ImportSessionObject* MakeImportSession(ImportSessionModel model);
  ExportSessionObject* exportSession() const { return m_exportSession; }
  ImportSessionObject* importSession() const { return m_importSession; }

  // One entry call. After selector 5 the export session's message list may carry the plug-in's
  // one held reference; every other difference from the base counts is a leak.
  int Call(std::uint32_t selector, vesp::Object* hostObject);

  // The host's order: 0 (registrar), 1, 3 (open request for `filePath`), 5 or 4, 2. The session
  // must have been made first. Returns the result of the conversion call.
  int RunExport(const std::string& filePath);
  int RunImport(const std::string& filePath);

  const std::vector<CallRecord>& calls() const { return m_calls; }
  bool AllAuditsClean() const;
  // Paths handed out by every open request, in order.
  const std::vector<std::string>& sessionOpenPaths() const { return m_openPaths; }

 private:
  int RunConversion(std::uint32_t selector, vesp::Object* session, const std::string& filePath);

  EntryPoint m_entry;
  HostContext m_context;
  RegistrarObject* m_registrar = nullptr;
  ExportSessionObject* m_exportSession = nullptr;
  ImportSessionObject* m_importSession = nullptr;
  std::vector<CallRecord> m_calls;
  std::vector<std::string> m_openPaths;
};

}  // namespace refhost
