/*
 * Carries out the host's session calls. Initialize registers the omf extension and creates
 * m_pSerializer, SessionOpen stores the path, and import and export then work on that stored path,
 * so both must come first. Without the serializer, import and export return 0 and do nothing.
 */
#include "plugin/QuillaneInterface.h"

#include "common/Log.h"
#include "common/TextHelpers.h"
#include "plugin/Drivers.h"

QuillaneInterface::~QuillaneInterface() {
  delete m_pSerializer;
  m_pSerializer = nullptr;
}

int QuillaneInterface::Initialize(vesp::Registrar* registrar) {
  registrar->SetIdentity(kPluginIdentityGuid, kPluginDisplayName);
  registrar->SetOption(1, 0);
  const char16_t* extensions[] = {u"omf"};
  registrar->AddFileTypeA(u"OMF", extensions, 1);
  registrar->AddFileTypeB(u"OMF", extensions, 1);
  // A repeated Initialize replaces the old object instead of leaking it.
  delete m_pSerializer;
  m_pSerializer = new Serializer;
  return 0;
}

int QuillaneInterface::Startup() {
  LogStart();
  return 0;
}

int QuillaneInterface::Shutdown() {
  delete m_pSerializer;
  m_pSerializer = nullptr;
  return 0;
}

int QuillaneInterface::SessionOpen(vesp::SessionOpenRequest* request) {
  vesp::String* path = request->GetPath();
  const char16_t* text = path ? path->GetText() : nullptr;
  // A request without a path clears the stored one, so an earlier session's path is not used
  // again.
  m_strSessionPath = text ? text : u"";
  LogPrintf(1, 0, "SessionOpen \"%s\"\n", WStringToUtf8(m_strSessionPath));
  return 0;
}

int QuillaneInterface::ImportSession(vesp::ImportSession* session) {
  if (!m_pSerializer) return 0;
  LogConversionScope log;
  std::u16string path = m_strSessionPath;
  return ImportOmfFile(path, vesp::Ref<vesp::ImportSession>::Retain(session)) ? 0 : vesp::kResultFailure;
}

int QuillaneInterface::ExportSession(vesp::ExportSession* session) {
  if (!m_pSerializer) return 0;
  LogConversionScope log;
  std::u16string path = m_strSessionPath;
  return ExportOmfFile(path, vesp::Ref<vesp::ExportSession>::Retain(session)) ? 0 : vesp::kResultFailure;
}
