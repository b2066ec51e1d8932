// The import and export drivers called by the session interface. Each holds the counted session
// reference for the length of the call.
#pragma once

#include <string>

#include "vesp/SessionInterface.h"

bool ImportOmfFile(const std::u16string& path, vesp::Ref<vesp::ImportSession> session);
bool ExportOmfFile(const std::u16string& path, vesp::Ref<vesp::ExportSession> session);
