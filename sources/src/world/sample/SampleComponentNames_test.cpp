/*
 * Runs the name parsers over tables of names, then checks the default names, the built-in mesh
 * files and renaming. In the tables noNameNumber marks a name that must count as custom, so one
 * expected number tests both the parser and its isCustom counterpart.
 */
#include "SampleComponent.h"

#include <gtest/gtest.h>

namespace {

struct ComponentNameCase {
  std::string name;
  uint64_t number;
};

class ComponentNumber : public ::testing::TestWithParam<ComponentNameCase> {};

TEST_P(ComponentNumber, OnlyThePrefixFollowedByAWholeNumberCounts) {
  EXPECT_EQ(componentNumberFromName(GetParam().name), GetParam().number) << GetParam().name;
  EXPECT_EQ(isCustomComponentName(GetParam().name), GetParam().number == noNameNumber);
}

// The largest number a name can carry is 2^64 - 2, since 2^64 - 1 is noNameNumber itself. That is
// why "-1" counts as custom: negated modulo 2^64 it becomes that very value. 2^64 is refused by
// the overflow check before its last digit is added, and leading zeros or a plus sign do not
// change the number.
INSTANTIATE_TEST_SUITE_P(
    Names, ComponentNumber,
    ::testing::Values(ComponentNameCase{"Component_7", 7}, ComponentNameCase{"Component_007", 7},
                      ComponentNameCase{"Component_+7", 7}, ComponentNameCase{"Component_0", 0},
                      ComponentNameCase{"Component_18446744073709551614", 18446744073709551614ull},
                      ComponentNameCase{"Component_18446744073709551616", noNameNumber},
                      ComponentNameCase{"Component_", noNameNumber}, ComponentNameCase{"component_7", noNameNumber},
                      ComponentNameCase{"Component_7a", noNameNumber}, ComponentNameCase{"Component_ 7", noNameNumber},
                      ComponentNameCase{"Component_-1", noNameNumber}, ComponentNameCase{"Component_+", noNameNumber},
                      ComponentNameCase{"Bone", noNameNumber}));

struct SubNameCase {
  std::string name;
  uint64_t number;
};

class SubComponentNumber : public ::testing::TestWithParam<SubNameCase> {};

TEST_P(SubComponentNumber, ParentNameThenSeparatorThenNumber) {
  const std::string parent = "Skull";
  EXPECT_EQ(subComponentNumberFromName(GetParam().name, parent), GetParam().number) << GetParam().name;
  EXPECT_EQ(isCustomSubComponentName(GetParam().name, parent), GetParam().number == noNameNumber);
}

// The separator is searched for from the end of the parent's name, so the x in "Skullx#3" is
// skipped and 3 is found. In "Skull#3#4" the first separator leaves "3#4", which is not a whole
// number. "Sku#3" is no longer than "Skull" and fails on length alone.
INSTANTIATE_TEST_SUITE_P(Names, SubComponentNumber,
                         ::testing::Values(SubNameCase{"Skull#3", 3}, SubNameCase{"Skullx#3", 3},
                                           SubNameCase{"Skull#03", 3}, SubNameCase{"Skull#", noNameNumber},
                                           SubNameCase{"Skull#3#4", noNameNumber}, SubNameCase{"Skull", noNameNumber},
                                           SubNameCase{"Sku#3", noNameNumber}, SubNameCase{"skull#3", noNameNumber},
                                           SubNameCase{"Skull3", noNameNumber}));

TEST(DefaultNames, PrefixAndSeparatorWithPlainDecimals) {
  EXPECT_EQ(defaultComponentName(0), "Component_0");
  EXPECT_EQ(defaultSubComponentName("Skull", 12), "Skull#12");
  // A default name must parse back to the number it was made from, as renaming relies on that.
  EXPECT_EQ(componentNumberFromName(defaultComponentName(41)), 41u);
  EXPECT_EQ(subComponentNumberFromName(defaultSubComponentName("Component_2", 5), "Component_2"), 5u);
}

TEST(DefaultNames, ShapesNameTheirBuiltInMeshes) {
  EXPECT_EQ(builtInMeshFileName(int32_t(SampleComponentType::sphere)), "sphere_d1mm.stl");
  EXPECT_EQ(builtInMeshFileName(int32_t(SampleComponentType::crack)), "wedge_1mm.stl");
  EXPECT_EQ(builtInMeshFileName(int32_t(SampleComponentType::cylinder)), "cylinder_1mm.stl");
  EXPECT_EQ(builtInMeshFileName(int32_t(SampleComponentType::cube)), "cube_1mm.stl");
  EXPECT_EQ(builtInMeshFileName(int32_t(SampleComponentType::userMeshes)), "");
  // A code outside the enumeration, as a project file may hold, falls through to the empty name.
  EXPECT_EQ(builtInMeshFileName(9), "");
}

TEST(Rename, DefaultNamedSubComponentsFollowCustomOnesStay) {
  SampleComponent component;
  component.name = "P";
  // Two default names, one with a leading zero, and one custom name.
  for (const char* name : {"P#0", "P#07", "Lid"}) {
    component.sampleSubComponents.emplace_back();
    component.sampleSubComponents.back().name = name;
  }
  // The sub-components are matched against the old name, so setName has to go through them before
  // it stores the new one.
  component.setName("Q");
  EXPECT_EQ(component.name, "Q");
  EXPECT_EQ(component.sampleSubComponents[0].name, "Q#0");
  // The name is rebuilt from its number, so "07" is parsed to 7 and the leading zero is lost.
  EXPECT_EQ(component.sampleSubComponents[1].name, "Q#7");
  EXPECT_EQ(component.sampleSubComponents[2].name, "Lid");
  EXPECT_TRUE(component.hasSubComponent("Q#7"));
  EXPECT_FALSE(component.hasSubComponent("P#07"));
}

}  // namespace
