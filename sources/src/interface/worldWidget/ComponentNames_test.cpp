// Default names of new components and subcomponents.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/worldWidget/ComponentNames.h"
#include "world/sample/SampleComponent.h"

namespace {

// Builds components that carry chosen names and checks the full name proposed for the next one.
// Both tests walk a table of cases and use EXPECT, so a failing case prints its list of names and
// the remaining cases still run. An empty list is the first case of each table and must give
// number 0.
std::vector<SampleComponent> componentsNamed(const std::vector<std::string>& names) {
  std::vector<SampleComponent> components(names.size());
  for (size_t i = 0; i < names.size(); ++i) components[i].name = names[i];
  return components;
}

// The gap between 0 and 3 stays open, so the answer is 4, and "07" is read as 7 and gives 8.
TEST(ComponentNames, NextComponentNumberIsOneAboveTheHighestDefaultOne) {
  struct Case {
    std::vector<std::string> names;
    std::string next;
  } cases[] = {
      {{}, "Component_0"},
      {{"Component_0", "Component_3", "Bone"}, "Component_4"},
      {{"Component_07"}, "Component_8"},
      // Not default names: trailing text, no number, another case.
      {{"Component_2a", "Component_", "component_5"}, "Component_0"},
      // A negative number counts as itself and never wraps round.
      {{"Component_-5"}, "Component_0"},
      {{"Component_-5", "Component_1"}, "Component_2"},
      {{"Component_9223372036854775806"}, "Component_9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextComponentName(componentsNamed(c.names)), c.next) << ::testing::PrintToString(c.names);
  }
}

// "Skull#9" belongs to another prefix and is passed over; were it counted, the answer would be
// "Bone#10". Of the rest, 4 beats -2, which gives "Bone#5".
TEST(ComponentNames, NextSubComponentNumberCountsTheComponentsOwnDefaultNames) {
  struct Case {
    std::vector<std::string> names;
    std::string next;
  } cases[] = {
      {{}, "Bone#0"},
      {{"Bone#0", "Bone#x"}, "Bone#1"},
      {{"Bone#4", "Skull#9", "Bone#-2"}, "Bone#5"},
  };
  for (const Case& c : cases) {
    SampleComponent bone;
    bone.name = "Bone";
    for (const std::string& name : c.names) {
      SampleSubComponent part;
      part.name = name;
      bone.sampleSubComponents.push_back(part);
    }
    EXPECT_EQ(nextSubComponentName(bone), c.next) << ::testing::PrintToString(c.names);
  }
}

}  // namespace
