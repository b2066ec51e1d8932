// The readable account of a run that omfhost prints.
#pragma once

#include <cstdio>
#include <string>

#include "refhost/Runner.h"

// The host's own text for a message number (the plug-in sends only numbers).
const char* HostMessageText(int number);

void PrintSummary(std::FILE* out, const std::string& direction, const refhost::RunOutcome& outcome);
