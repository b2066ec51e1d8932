// omfhost's command line: what it accepts and what it refuses.
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace {

TEST(CommandLineTest, AcceptsBothCommandsWithTheirOptions) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"export", "s.json", "--out", "m.omf", "--result", "r.json", "--plugin", "p.vesp",
                                "--appdata", "a", "--debug-output"},
                               &o, &error))
      << error;
  EXPECT_EQ(o.command, "export");
  EXPECT_EQ(o.input, "s.json");
  EXPECT_EQ(o.out, "m.omf");
  EXPECT_EQ(o.result, "r.json");
  EXPECT_EQ(o.plugin, "p.vesp");
  EXPECT_EQ(o.appData, "a");
  EXPECT_TRUE(o.debugOutput);
  // The options stand before the command here, so the parser must not count on the command being
  // the first argument.
  ASSERT_TRUE(ParseCommandLine({"--assets", "dir", "import", "show.omf"}, &o, &error)) << error;
  EXPECT_EQ(o.command, "import");
  EXPECT_EQ(o.assets, "dir");
  // The first parse set out to "m.omf" in this same object, so an empty out shows that a new parse
  // starts from cleared options.
  EXPECT_FALSE(o.out);
  // Help alone is accepted, without the command and file that other command lines must have.
  ASSERT_TRUE(ParseCommandLine({"--help"}, &o, &error));
  EXPECT_TRUE(o.help);
}

TEST(CommandLineTest, RefusesWhatItCannotUse) {
  // Each reason is a fragment that must occur somewhere in the error text, so the wording around
  // it can change without breaking a case.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command"},
      {{"import"}, "expected a command and one file"},
      {{"import", "a.omf", "b.omf"}, "expected a command and one file"},
      {{"convert", "a.omf"}, "unknown command convert"},
      {{"import", "a.omf", "--result"}, "--result needs a value"},
      {{"import", "a.omf", "--verbose"}, "unknown option --verbose"},
      {{"import", "a.omf", "--out", "x.omf"}, "--out belongs to export"},
      {{"export", "s.json", "--assets", "d"}, "--assets belongs to import"},
  };
  // Fresh options and error text per case keep one refusal from passing on the message of another.
  for (const auto& [args, reason] : cases) {
    HostOptions o;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(args, &o, &error)) << reason;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
