// The desktop program's command line.

#include "interface/app/StartupOptions.h"

#include <boost/program_options/errors.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// Boost's parser skips argv[0], so a program name goes in front; without it the first word of each
// test would be lost.
StartupOptions parse(std::vector<const char*> words) {
  words.insert(words.begin(), "Pelorix");
  return parseStartupOptions(static_cast<int>(words.size()), words.data());
}

TEST(StartupOptions, NoneGiveInfoNoConsoleNoProject) {
  const StartupOptions options = parse({});
  EXPECT_FALSE(options.console);
  EXPECT_EQ(options.level, kvr::log::Severity::info);
  EXPECT_EQ(options.projectFilePath, "");
}

TEST(StartupOptions, SeverityNames) {
  // "loud" is no severity: it must leave the default level and not throw, unlike an unknown
  // option.
  const struct {
    const char* word;
    kvr::log::Severity level;
  } cases[] = {
      {"debug", kvr::log::Severity::debug}, {"trace", kvr::log::Severity::trace},
      {"error", kvr::log::Severity::error}, {"fatal", kvr::log::Severity::fatal},
      {"loud", kvr::log::Severity::info},   {"", kvr::log::Severity::info},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse({"--loggerSeverityLevel", c.word}).level, c.level) << "\"" << c.word << "\"";
}

TEST(StartupOptions, ConsoleAndProject) {
  // The path holds letters beyond ASCII and must come through byte for byte.
  const StartupOptions options = parse({"--console", "--projectFilePath", "/data/été/sample.vexa"});
  EXPECT_TRUE(options.console);
  EXPECT_EQ(options.projectFilePath, "/data/été/sample.vexa");
  // The form with "=" works too, and a space inside one argv word does not split the value.
  EXPECT_EQ(parse({"--projectFilePath=/a b/c.vexa"}).projectFilePath, "/a b/c.vexa");
}

TEST(StartupOptions, ABarePathIsIgnored) {
  const StartupOptions options = parse({"/data/sample.vexa"});
  EXPECT_EQ(options.projectFilePath, "");
  // The bare word must not end the parsing: an option after it still counts.
  EXPECT_EQ(parse({"/data/sample.vexa", "--console"}).console, true);
}

// Three kinds of error: an undeclared name, an option left without its value, and a value given to
// a plain switch.
TEST(StartupOptions, UnknownOptionOrMissingValueIsAnError) {
  EXPECT_THROW(parse({"--verbose"}), boost::program_options::unknown_option);
  EXPECT_THROW(parse({"--projectFilePath"}), boost::program_options::error);
  EXPECT_THROW(parse({"--console=yes"}), boost::program_options::error);
}

TEST(StartupOptions, HelpListsTheThreeOptionsUnderAllowedOptions) {
  std::ostringstream text;
  text << startupOptionsDescription();
  // rfind from position 0 can only match at the very start, so this checks that the text begins
  // with the heading.
  EXPECT_EQ(text.str().rfind("Allowed options:", 0), 0u) << text.str();
  // Each piece is searched for on its own, so the column widths Boost chooses do not matter. "arg"
  // after a name shows that the option takes a value.
  for (const char* line : {"--console", "add a console to application", "--loggerSeverityLevel arg",
                           "set log level severity", "--projectFilePath arg",
                           "open project given associated vexa file path"})
    EXPECT_NE(text.str().find(line), std::string::npos) << line;
}

}  // namespace
