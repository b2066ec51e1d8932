// The codes named in the header against the message table: each name has a text no other code
// shares, and the table holds no text for a code the header does not name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "omfi/OMErrors.h"

namespace {

// Name to value of every enumerator in the header, read from its text so that a code added to
// the header without a text (or a text without a code) shows here.
std::map<std::string, omfErr_t> NamedCodes() {
  std::ifstream in(OMF_ERRORS_HEADER);
  std::map<std::string, omfErr_t> codes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, equals;
    omfErr_t value = -1;
    if (words >> name >> equals >> value && name.rfind("OM_ERR_", 0) == 0 && equals == "=") codes[name] = value;
  }
  return codes;
}

std::string GenericText(omfErr_t code) { return "OMFI_ERR: Toolkit error " + std::to_string(code); }

TEST(ErrorCodes, EveryNamedCodeHasItsOwnTextAndEveryTextItsName) {
  const std::map<std::string, omfErr_t> named = NamedCodes();
  ASSERT_GT(named.size(), 80u) << "the header was not read";
  std::set<omfErr_t> codes;
  for (const auto& [name, code] : named) {
    SCOPED_TRACE(name);
    EXPECT_GE(code, 0);
    EXPECT_LE(code, kLastErrorCode);
    EXPECT_STRNE(omfsErrorText(code), "OMFI_ERR: Unknown error code");
    codes.insert(code);
  }
  std::map<std::string, omfErr_t> owner;
  for (omfErr_t c : codes) {
    const auto [at, fresh] = owner.emplace(omfsErrorText(c), c);
    EXPECT_TRUE(fresh) << c << " shares its text with " << at->second;
  }
  for (omfErr_t c = 0; c <= kLastErrorCode; ++c)
    EXPECT_TRUE(omfsErrorText(c) == GenericText(c) || codes.count(c)) << c << " has a text but no name";
  // Codes of the writing calls may fall back to the numbered text; the reading calls' may not.
  for (const char* name : {"OM_ERR_DANGLING_REF", "OM_ERR_WRONG_CLASS", "OM_ERR_BAD_OBJHDL", "OM_ERR_BAD_PROPSIZE",
                           "OM_ERR_BAD_ARRAYCOUNT", "OM_ERR_NOT_TRACK", "OM_ERR_NOT_TIMECODE",
                           "OM_ERR_NESTING_TOO_DEEP"}) {
    ASSERT_TRUE(named.count(name)) << name;
    EXPECT_NE(omfsErrorText(named.at(name)), GenericText(named.at(name))) << name;
  }
}

}  // namespace
