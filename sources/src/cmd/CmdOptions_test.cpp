#include "CmdOptions.h"

#include <gtest/gtest.h>

namespace {

CmdOptions parse(std::vector<const char*> args) {
  args.insert(args.begin(), "Pelorix_cmd");
  return parseCmdOptions(static_cast<int>(args.size()), args.data());
}

TEST(CmdOptions, PositionalProjectAndValues) {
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
  for (const Args& args : {Args{"--bogus"}, Args{"a.vexa", "b.vexa"}, Args{"--vexaPath", "a.vexa", "b.vexa"},
                           Args{"--Nthreads", "many"}, Args{"--help", "--bogus"}})
    EXPECT_THROW(parse(args), boost::program_options::error) << args[0];
}

TEST(CmdOptions, DescriptionListsEveryOptionInOrder) {
  std::ostringstream text;
  text << cmdOptionsDescription();
  const std::string s = text.str();
  EXPECT_EQ(s.rfind("Allowed command line options", 0), 0u);
  size_t last = 0;
  for (const char* name : {"--help", "--vexaPath", "--projectionDirectory", "--info", "--projectionMatrices",
                           "--transformationMatrices", "--spectrumPrefix", "--Nthreads", "--GPUids"}) {
    const size_t at = s.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }
}

}  // namespace
