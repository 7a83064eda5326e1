/*
 * Pins the product names and version constants to exact literals, with the version's text and its
 * three numbers checked separately.
 */
#include "ApplicationConstants.h"

#include <gtest/gtest.h>

TEST(ApplicationConstants, NamesAndVersions) {
  EXPECT_EQ(ORGANIZATION_NAME, "Kelvara");
  EXPECT_EQ(APPLICATION_NAME, "Pelorix");
  EXPECT_EQ(APPLICATION_VERSION, "1.4.12");
  EXPECT_EQ(APPLICATION_VERSION_MAJOR, 1u);
  EXPECT_EQ(APPLICATION_VERSION_MINOR, 4u);
  EXPECT_EQ(APPLICATION_VERSION_PATCH, 12u);
  EXPECT_EQ(COMMON_LIBRARY_VERSION, "1.1.0");  // the zero patch is written, not dropped
}
