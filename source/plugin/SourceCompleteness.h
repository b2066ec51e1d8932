// Whether an embedding export may do without a source file: only when the OMF file holds every
// channel and every frame that the file's own header declares, whatever the tracks play of it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "plugin/ExportDriver.h"

// Why the source at `path` must stay on disk, for the user to read; empty when the file holds
// all of it. `played` are the source channels the exported clips play (null: no clip plays it);
// `embedded` the (path, channel) pairs that the writer copied in whole.
std::string WhySourceStays(const std::string& path, const SourceLayout& layout, const std::set<std::int32_t>* played,
                           const std::set<std::pair<std::string, std::int32_t>>& embedded);
