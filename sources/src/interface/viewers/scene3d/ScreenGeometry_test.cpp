// The detector screen's corners and the grey levels of its texture.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "interface/viewers/scene3d/ScreenGeometry.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ScreenGeometry, CornersRunFromTopLeftClockwiseSeenAlongTheNormal) {
  // Centre (1, 2, 3), u = +X, v = +Y, 4 wide and 2 high.
  const ScreenRectangle screen{{1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 4.0f, 2.0f};
  const auto corners = screen.corners();
  const glm::vec3 expected[4] = {{-1.0f, 3.0f, 3.0f}, {3.0f, 3.0f, 3.0f}, {3.0f, 1.0f, 3.0f}, {-1.0f, 1.0f, 3.0f}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(corners[i], expected[i]) << "P" << i;
}

TEST(ScreenGeometry, ZeroSizeCollapsesTheCornersWithoutFailing) {
  const ScreenRectangle line{{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, 0.0f};
  const auto corners = line.corners();
  EXPECT_EQ(corners[0], corners[3]);
  EXPECT_EQ(corners[1], corners[2]);
  const ScreenRectangle point{};
  for (const glm::vec3& corner : point.corners()) EXPECT_EQ(corner, glm::vec3(0.0f));
}

TEST(ScreenGeometry, GreyLevels) {
  struct Case {
    float value;
    double low;
    double high;
    int grey;
  };
  const Case cases[] = {
      {0.0f, 0.0, 1.0, 0},       {1.0f, 0.0, 1.0, 255},      {0.5f, 0.0, 1.0, 127},  // 127.5 truncated
      {-3.0f, 0.0, 1.0, 0},      {7.0f, 0.0, 1.0, 255},      // below low, above high
      {kNaN, 0.0, 1.0, 0},       {kInf, 0.0, 1.0, 255},      {-kInf, 0.0, 1.0, 0},
      {150.0f, 100.0, 300.0, 63},  // 63.75
      {3e38f, -1e-30, 1e-30, 255},  // far beyond the float range before clamping
      // high = low: the sign decides, low itself gives 0.
      {5.0f, 5.0, 5.0, 0},       {5.5f, 5.0, 5.0, 255},      {4.5f, 5.0, 5.0, 0},
      // A reversed range inverts.
      {0.25f, 1.0, 0.0, 191},
      // 254.99999999975 narrows to the float 255 before the truncation.
      {1.0f, 0.0, 1.0 + 1e-12, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screenGreyLevel(c.value, c.low, c.high), c.grey)
        << "value " << c.value << " in " << c.low << " to " << c.high;
}

TEST(ScreenGeometry, TextureHoldsTheFirstSliceRowByRowInGrey) {
  // 3 columns, 2 rows, 2 slices: the second slice must not show.
  MemoryImagePtr image = allocateMemoryImage(ImageDataType::Float32, 3, 2, 2);
  auto* values = image->rowPtr<float>(0, 0);
  for (int i = 0; i < 6; ++i) values[i] = static_cast<float>(i) * 51.0f;  // 0, 51, ..., 255
  for (int i = 6; i < 12; ++i) values[i] = 1000.0f;
  const auto texture = screenTextureImage(*image, 0.0, 255.0);

  int dims[3];
  texture->GetDimensions(dims);
  EXPECT_EQ(dims[0], 3);
  EXPECT_EQ(dims[1], 2);
  EXPECT_EQ(dims[2], 1);
  ASSERT_EQ(texture->GetNumberOfScalarComponents(), 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(texture->GetScalarComponentAsDouble(x, y, 0, c), (y * 3 + x) * 51.0)
            << "column " << x << ", row " << y << ", component " << c;
}

TEST(ScreenGeometry, OnlyFloatImagesWithPixelsCanTextureTheScreen) {
  EXPECT_EQ(unusableScreenImageReason(allocateMemoryImage(ImageDataType::Float32, 4, 3, 1).get()), "");
  EXPECT_NE(unusableScreenImageReason(nullptr), "");

  // The reasons name the fault; the voxels are never touched (there are none).
  MemoryImage int16;
  int16.type = ImageDataType::Int16;
  int16.sizeX = int16.sizeY = int16.sizeZ = 4;
  EXPECT_NE(unusableScreenImageReason(&int16).find("not float32"), std::string::npos);

  for (const auto& sizes : {std::array<std::uint64_t, 3>{0, 4, 1}, {4, 0, 1}, {4, 4, 0}}) {
    MemoryImage empty;
    empty.type = ImageDataType::Float32;
    empty.sizeX = sizes[0];
    empty.sizeY = sizes[1];
    empty.sizeZ = sizes[2];
    EXPECT_NE(unusableScreenImageReason(&empty).find("no pixels"), std::string::npos)
        << sizes[0] << " x " << sizes[1] << " x " << sizes[2];
  }
}

}  // namespace
