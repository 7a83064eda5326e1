// Autosave copies sort by the date and time in their names, as numbers.

#include "interface/shell/AutosaveNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The comparison finds the date after the "save_" inside ".autosave_" and ends it at the last ".",
// so the cases below need to give only the date.
std::string autosave(const std::string& date) { return ".autosave_" + date + ".vexa"; }

struct Ordering {
  const char* earlier;
  const char* later;
};

TEST(AutosaveNames, OrderByTheNumbersNotTheCharacters) {
  // In the second case the month decides: "9" has fewer digits than "10" and so is the smaller
  // number, while a comparison by characters would put "10" first. The last two cases hold years
  // of 23 digits, too long for a 64-bit integer.
  const Ordering cases[] = {
      {"2024_12_1_0_0_0", "2025_1_1_0_0_0"},
      {"2024_9_30_23_59_59", "2024_10_1_0_0_0"},
      {"2024_5_6_9_30_12", "2024_5_6_10_0_0"},
      {"2024_5_6_10_0_0", "2024_5_6_10_0_1"},
      {"2024_05_06_1_2_3", "2024_5_6_1_2_4"},  // leading zeros are plain numbers
      {"2024__6_1_2_3", "2024_1_6_1_2_3"},     // an empty field reads as 0
      {"2024_1_1_0_0_0", "99999999999999999999999_1_1_0_0_0"},
      {"99999999999999999999998_1", "99999999999999999999999_1"},
  };
  for (const Ordering& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " < " + c.later);
    EXPECT_TRUE(compareAutosaveFileNames(autosave(c.earlier), autosave(c.later)));
    // The swapped call must be false as well, or a comparison that returned true for both
    // directions would pass.
    EXPECT_FALSE(compareAutosaveFileNames(autosave(c.later), autosave(c.earlier)));
  }
}

TEST(AutosaveNames, EqualDatesAreNeitherEarlierNorLater) {
  // Leading zeros are dropped from a field, so "05" becomes "5", and "0" becomes the same empty
  // field as the one between two underscores.
  const std::pair<const char*, const char*> same[] = {
      {"2024_5_6_9_30_12", "2024_5_6_9_30_12"},
      {"2024_05_06_09_30_12", "2024_5_6_9_30_12"},
      {"2024_0_1", "2024__1"},
  };
  for (const auto& [a, b] : same) {
    EXPECT_FALSE(compareAutosaveFileNames(autosave(a), autosave(b))) << a << " " << b;
    EXPECT_FALSE(compareAutosaveFileNames(autosave(b), autosave(a))) << a << " " << b;
  }
  // The date part ends at the last "."; the extension is not a field.
  EXPECT_FALSE(compareAutosaveFileNames(".autosave_2024_1_1_0_0_0.vexa", ".autosave_2024_1_1_0_0_0.v2"));
}

TEST(AutosaveNames, SortsAShuffledListOldestFirst) {
  // No two dates are equal, so just one sorted order is right; std::sort may leave equal names in
  // either order. Sorted as text, the copy of second 10 would come before that of second 9.
  const std::vector<std::string> chronological = {
      autosave("2023_12_31_23_59_59"), autosave("2024_1_1_0_0_0"),  autosave("2024_1_1_0_0_9"),
      autosave("2024_1_1_0_0_10"),     autosave("2024_1_2_3_4_5"),  autosave("2024_2_1_0_0_0"),
      autosave("2024_10_1_0_0_0"),     autosave("2024_11_30_8_0_0"), autosave("2025_1_1_0_0_0")};
  std::vector<std::string> names = chronological;
  // A fixed seed repeats the same shuffles on each run of a build, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(names.begin(), names.end(), random);
    std::sort(names.begin(), names.end(), compareAutosaveFileNames);
    EXPECT_EQ(names, chronological);
  }
}

}  // namespace
