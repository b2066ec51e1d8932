// The plug-in's answer to the host's session selectors.
#pragma once

#include <string>

#include "vesp/SessionInterface.h"

// An empty object whose presence marks the plug-in as initialised.
class Serializer {
 public:
  virtual ~Serializer() = default;
};

class QuillaneInterface : public vesp::SessionInterface {
 public:
  QuillaneInterface() = default;
  ~QuillaneInterface() override;

  int Initialize(vesp::Registrar* registrar) override;
  int Startup() override;
  int Shutdown() override;
  int SessionOpen(vesp::SessionOpenRequest* request) override;
  int ImportSession(vesp::ImportSession* session) override;
  int ExportSession(vesp::ExportSession* session) override;

  bool IsInitialized() const { return m_pSerializer != nullptr; }
  const std::u16string& SessionPath() const { return m_strSessionPath; }

 private:
  std::u16string m_strSessionPath;
  Serializer* m_pSerializer = nullptr;
};

// The plug-in's identity with the host: fixed for the product.
inline constexpr const char* kPluginIdentityGuid = "A05DE556-5083-4E6A-AE58-6BD0FCB54350";
inline constexpr const char16_t* kPluginDisplayName = u"VL OMF PLug-In";

// Dispatches one entry call on the library's one QuillaneInterface.
int SessionInterfaceDispatch(std::uint32_t selector, vesp::Object* hostObject);
// The library's one QuillaneInterface, built on first use.
QuillaneInterface& PluginInstance();

// The exported entry point itself.
extern "C" int SessionInterface(std::uint32_t selector, vesp::Object* hostObject);
