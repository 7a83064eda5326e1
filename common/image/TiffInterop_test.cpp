// Files written here must open in other TIFF readers with the same values,
// sizes, types and pixel size; tifffile stands in for them.
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/testsupport/TempDir.h"
#include "TiffDetail.h"

#include <gtest/gtest.h>

namespace {

// XResolution is a fraction of pixels per unit, so value[1] / value[0] is units per pixel; the
// factor turns centimetres (unit 3) or else inches into metres. 1000 pixels per centimetre gives 1
// / 1000 * 0.01 = 1e-05, and %.6g hides the fraction's rounding.
const char* const kScript = R"(
import sys, tifffile
with tifffile.TiffFile(sys.argv[1]) as t:
    a = t.asarray()
    p = t.pages[0]
    res = p.tags.get('XResolution')
    unit = p.tags.get('ResolutionUnit')
    pixel = 'none' if res is None else '%.6g' % (res.value[1] / res.value[0] * (0.01 if unit.value == 3 else 0.0254))
    print(a.dtype.name, 'x'.join(str(s) for s in a.shape), repr(float(a.min())), repr(float(a.max())),
          pixel, len(t.pages), p.software)
)";

class TiffInterop : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip returns from SetUp, so no script is written and the test body does not run.
    if (!kvr::test::pythonHasModule("tifffile")) GTEST_SKIP() << "python3-tifffile is not installed";
    kvr::test::writeFile(dir.file("check.py"), kScript);
  }
  std::string check(const std::string& path) {
    const auto result = kvr::test::runPython(dir.file("check.py"), path);
    // Not fatal: the output still goes back, so the caller's comparison fails too and shows it.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
  }
  kvr::test::TempDir dir;
};

TEST_F(TiffInterop, CalibratedFloatRadiograph) {
  float voxels[12];
  // Steps of 0.5 from -2.0 to 3.5 are exact in binary, so the script's repr prints them without
  // stray digits.
  for (int i = 0; i < 12; ++i) voxels[i] = 0.5f * i - 2.0f;
  const MemoryImagePtr image = wrapMemoryImage(voxels, 4, 3, 1);
  image->pixelSizeX = image->pixelSizeY = 1e-5;
  writeToTiffFile(dir.file("f.tif"), *image);
  EXPECT_EQ(check(dir.file("f.tif")), "float32 3x4 -2.0 3.5 1e-05 1 Kelvara/Pelorix\n");
}

TEST_F(TiffInterop, IntegerStacksAndBigTiff) {
  std::uint16_t stack[60];
  // The largest value, 59 * 1000 = 59000, fits 16 bits only when unsigned.
  for (int i = 0; i < 60; ++i) stack[i] = static_cast<std::uint16_t>(1000 * i);
  writeToTiffFile(dir.file("u16.tif"), *wrapMemoryImage(stack, 5, 4, 3));
  // The shape runs slices x rows x columns, the reverse of the 5, 4, 3 passed in.
  EXPECT_EQ(check(dir.file("u16.tif")), "uint16 3x4x5 0.0 59000.0 none 3 Kelvara/Pelorix\n");

  std::int8_t bytes[6] = {-128, -1, 0, 1, 2, 127};
  const MemoryImagePtr signedImage = wrapMemoryImage(bytes, 3, 2, 1);
  signedImage->pixelSizeX = signedImage->pixelSizeY = 2.54e-4;
  kvr::image::writeTiff(dir.file("big.tif"), *signedImage, true);
  EXPECT_EQ(check(dir.file("big.tif")), "int8 2x3 -128.0 127.0 0.000254 1 Kelvara/Pelorix\n");
}

}  // namespace
