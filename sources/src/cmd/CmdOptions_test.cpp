/*
 * Checks the parser in-process, without starting the program: which values arrive in CmdOptions,
 * which command lines are refused, and what the help text lists. The tests go through parse, which
 * supplies the program name, except the last one, which prints the option table itself. Thread
 * limits are taken from maxThreadCount, so that test holds on machines of different sizes.
 */
#include "CmdOptions.h"

#include "common/core/ThreadCount.h"

#include <gtest/gtest.h>

namespace {

CmdOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "Pelorix_cmd");
  return parseCmdOptions(static_cast<int>(args.size()), args.data());
}

TEST(CmdOptions, PositionalProjectAndValues) {
  // The option after "0" "2" ends the GPU list.
  const CmdOptions o = parse({"p.vexa", "--Nthreads", "3", "--GPUids", "0", "2", "--info"});
  EXPECT_EQ(o.vexaPath, std::string("p.vexa"));
  EXPECT_EQ(o.Nthreads, 3);
  EXPECT_EQ(o.GPUids, (std::vector<int>{0, 2}));
  EXPECT_TRUE(o.info);
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.spectrumPrefix);
}

TEST(CmdOptions, RejectedCommandLines) {
  using Args = std::vector<const char*>;
  // "--vexaPath a.vexa b.vexa" gives the same option twice, once by name and once by position. Of
  // the values below 1, only -1 is a valid thread count, hence 0 and -2 here.
  for (const Args& args : {Args{"--bogus"}, Args{"a.vexa", "b.vexa"}, Args{"--vexaPath", "a.vexa", "b.vexa"},
                           Args{"--Nthreads", "many"}, Args{"--help", "--bogus"}, Args{"--Nthreads", "100000"},
                           Args{"--Nthreads", "0"}, Args{"--Nthreads", "-2"}, Args{"--loggerSeverityLevel", "loud"}})
    EXPECT_THROW(parse(args), boost::program_options::error) << ::testing::PrintToString(args);
}

TEST(CmdOptions, TheLogShowsInfoAndAboveUnlessTold) {
  EXPECT_EQ(parse({"p.vexa"}).logLevel, kvr::log::Severity::info);
  // Upper case is deliberate: severity names are matched whatever their case.
  EXPECT_EQ(parse({"p.vexa", "--loggerSeverityLevel", "DEBUG"}).logLevel, kvr::log::Severity::debug);
  EXPECT_EQ(parse({"p.vexa", "--loggerSeverityLevel", "error"}).logLevel, kvr::log::Severity::error);
}

TEST(CmdOptions, ThreadCountsUpToTheMachinesBound) {
  EXPECT_EQ(parse({"--Nthreads", "-1"}).Nthreads, -1);
  const std::string most = std::to_string(maxThreadCount());
  EXPECT_EQ(parse({"--Nthreads", most.c_str()}).Nthreads, maxThreadCount());
  // One above the bound is the smallest count refused; the message must quote both numbers.
  const std::string beyond = std::to_string(maxThreadCount() + 1);
  try {
    parse({"--Nthreads", beyond.c_str()});
    FAIL() << "no error";
  } catch (const boost::program_options::error& e) {
    EXPECT_EQ(std::string(e.what()), "the argument ('" + beyond +
                                         "') for option '--Nthreads' is invalid: this machine runs 1 to " + most +
                                         " threads (-1 for all of them)");
  }
}

TEST(CmdOptions, DescriptionListsEveryOptionInOrder) {
  std::ostringstream text;
  text << cmdOptionsDescription();
  const std::string s = text.str();
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(s.rfind("Allowed command line options", 0), 0u);
  size_t last = 0;
  for (const char* name : {"--help", "--vexaPath", "--projectionDirectory", "--info", "--projectionMatrices",
                           "--transformationMatrices", "--spectrumPrefix", "--Nthreads", "--GPUids",
                           "--loggerSeverityLevel"}) {
    const size_t at = s.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    // Each name must first appear after the previous one, so swapping two options in the table
    // fails here.
    EXPECT_GT(at, last) << name;
    last = at;
  }
}

}  // namespace
