// Field-by-field comparison of an imported session with what the user must find.
#pragma once

#include <string>
#include <vector>

#include "ExpectedSession.h"
#include "refhost/ImportObjects.h"

struct ComparisonInput {
  const std::vector<ExpectedTrack>* expected = nullptr;
  const refhost::ImportSessionObject* imported = nullptr;
  const refhost::ExportSessionModel* session = nullptr;  // for the source files
  bool embedded = false;
};

// Every difference, one line each, naming the track and clip it concerns; empty when none.
std::vector<std::string> CompareSessions(const ComparisonInput& input);
std::string DescribeDifferences(const std::vector<std::string>& differences);
