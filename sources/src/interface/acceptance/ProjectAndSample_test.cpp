// A project made from nothing, as a user makes it: the new-project dialog,
// the sample built from built-in shapes, materials given, a refused rename and
// a deletion.

#include "interface/acceptance/AcceptanceSupport_test.h"

#include <gtest/gtest.h>

namespace {

using ProjectAndSample = kvr::test::AcceptanceTest;

TEST_F(ProjectAndSample, ANewProjectStartsOnTheThreeDimensionalView) {
  newProject("first");
  EXPECT_TRUE(QFileInfo::exists(workFolder() + "/first/first.vexa"));
  EXPECT_TRUE(shot("A01_new_project", {"Acquisition Setup", "Sample"}, {viewer3d()}));
}

}  // namespace
