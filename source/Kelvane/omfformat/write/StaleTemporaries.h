// Temporary files that an export killed before it finished left beside its target.
#pragma once

#include <string>

// Deletes the temporary siblings of `target` that no running export holds, one log line each.
void RemoveStaleTemporaries(const std::string& target);
