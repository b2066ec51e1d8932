// The last step of an embedding export: deleting the sources that the written file holds.
#pragma once

#include <string>
#include <vector>

struct ExportContext;

// Deletes those of `paths` (sources the file holds completely) that nothing has changed since
// the write: the file at the target is still the one the writer put there, the target was
// locked against other exports, and each source is the file, of the size and time, that its copy
// read. Every other source stays, named in one warning for each reason.
void DeleteUnchangedSources(ExportContext& ctx, const std::vector<std::string>& paths, bool targetLocked);
