#include "runs/RunPlan.h"

#include "common/image/AtomicFile.h"
#include "common/testsupport/MessageOf.h"
#include "common/testsupport/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = boost::filesystem;

// A plan of names (the Monte Carlo engine's files in the project folder)
// speaks for those names alone: the project's other files in that folder
// are written as ever, even where a name off a plan fails; a listed name is
// taken while it holds what the plan knows (free, or the run's own last
// commit) and refused, its file kept, once another program put a file
// there; the refusal says which run the look came before.
class NamesPlan : public ::testing::Test {
protected:
  void SetUp() override { runs::namesOffThePlanFail(true); }
  void TearDown() override { runs::namesOffThePlanFail(false); }
  static void write(const std::string& file, const std::string& bytes) {
    kvr::writeBytesAtomically(file, "Test writer", bytes.data(), bytes.size(), kvr::LinkAtTarget::replace);
  }

  kvr::test::TempDir folder;
  const std::string listed = folder.file("phasespace.csv"), record = folder.file("phasespace.csv.key");
  runs::RunPlan plan = runs::RunPlan::ofNames({listed}, record, "the Monte Carlo simulation");
};

TEST_F(NamesPlan, ListsItsNamesAndTheirRecordAlone) {
  EXPECT_EQ(plan.kindOf(listed), runs::PlannedKind::NamedFile);
  EXPECT_EQ(plan.kindOf(folder.file("sub/../phasespace.csv.key")), runs::PlannedKind::NamesRecord);
  for (const char* other : {"project.vexa", "MCS_total.tif", "phasespace.csv.mine"}) {
    EXPECT_FALSE(plan.has(folder.file(other))) << other;
    EXPECT_FALSE(plan.writesInto(folder.file(other))) << other;
  }
}

TEST_F(NamesPlan, HoldsItsCommitsToWhatItKnows) {
  const runs::ScopedRunPlan scoped(plan);
  write(folder.file("project.vexa"), "the project");
  write(listed, "first");
  write(listed, "second");  // over the run's own
  EXPECT_EQ(kvr::test::readFile(listed), "second");

  kvr::test::writeFile(listed + ".mine", "the user's own file");
  fs::rename(listed + ".mine", listed);
  const std::string said = kvr::test::messageOf([&] { write(listed, "third"); });
  EXPECT_NE(said.find("phasespace.csv"), std::string::npos) << said;
  EXPECT_NE(said.find("the Monte Carlo simulation"), std::string::npos) << said;
  EXPECT_EQ(kvr::test::readFile(listed), "the user's own file");
}

}  // namespace
