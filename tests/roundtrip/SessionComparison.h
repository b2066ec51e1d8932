// Field-by-field comparison of an imported session with what the user must find: every
// difference, named with the track and clip it concerns.
#pragma once

#include <string>
#include <vector>

#include "ExpectedSession.h"
#include "refhost/ImportObjects.h"

struct Difference {
  std::string gap;   // empty, or the known gap of another part of the system that explains it
  std::string text;
};

// Gaps that work on the import media closes; each difference they explain is reported and does
// not fail the suite. Remove an entry once its work has been merged.
extern const std::vector<std::string> kKnownGaps;

struct ComparisonInput {
  const std::vector<ExpectedTrack>* expected = nullptr;
  const refhost::ImportSessionObject* imported = nullptr;
  const refhost::ExportSessionModel* session = nullptr;  // for the source files
  bool embedded = false;
};

std::vector<Difference> CompareSessions(const ComparisonInput& input);
std::string DescribeDifferences(const std::vector<Difference>& differences, bool withGaps);
