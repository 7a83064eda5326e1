/*
 * Computes the screen's corners and turns a radiograph into its texture. An image should first
 * pass unusableScreenImageReason, because screenTextureImage repeats none of its checks; it then
 * maps each value of the first slice through screenGreyLevel.
 */
#include "interface/viewers/scene3d/ScreenGeometry.h"

#include <climits>

std::array<glm::vec3, 4> ScreenRectangle::corners() const {
  const glm::vec3 halfU = (width / 2.0f) * u;
  const glm::vec3 halfV = (height / 2.0f) * v;
  return {centre - halfU + halfV, centre + halfU + halfV, centre + halfU - halfV, centre - halfU - halfV};
}

std::uint8_t screenGreyLevel(float value, double low, double high) {
  // For example, 150 between 100 and 300 gives 50 * 255 / 200 = 63.75, stored as 63. When high
  // equals low, the value low itself gives 0 / 0, a NaN that the negated test below turns into 0.
  const double grey = (static_cast<double>(value) - low) * 255.0 / (high - low);
  // Clamped in double: narrowing a value beyond the float range is undefined.
  // Within 0..255 the narrowing may still round up to the next integer.
  if (!(grey > 0.0)) return 0;
  if (grey >= 255.0) return 255;
  return static_cast<std::uint8_t>(static_cast<float>(grey));
}

std::string unusableScreenImageReason(const MemoryImage* image) {
  if (!image) return "there is no image";
  if (image->type != ImageDataType::Float32)
    return "its voxels are of type " + std::to_string(static_cast<int>(image->type)) + ", not float32 (8)";
  if (image->sizeX == 0 || image->sizeY == 0 || image->sizeZ == 0)
    return "it has no pixels (" + std::to_string(image->sizeX) + " x " + std::to_string(image->sizeY) + " x " +
           std::to_string(image->sizeZ) + ")";
  // The texture's dimensions are ints, so larger sizes would not survive the casts in
  // screenTextureImage.
  if (image->sizeX > INT_MAX || image->sizeY > INT_MAX)
    return "it has more than " + std::to_string(INT_MAX) + " rows or columns";
  return "";
}

vtkSmartPointer<vtkImageData> screenTextureImage(const MemoryImage& image, double low, double high) {
  auto texture = vtkSmartPointer<vtkImageData>::New();
  texture->SetDimensions(static_cast<int>(image.sizeX), static_cast<int>(image.sizeY), 1);
  texture->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* rgb = static_cast<std::uint8_t*>(texture->GetScalarPointer());
  for (std::size_t y = 0; y < image.sizeY; ++y) {
    const float* row = image.rowPtr<float>(0, y);
    for (std::size_t x = 0; x < image.sizeX; ++x) {
      const std::uint8_t grey = screenGreyLevel(row[x], low, high);
      // Pixels are packed three bytes each: with 3 columns, column 1 of row 1 starts at byte 12.
      std::uint8_t* pixel = rgb + 3 * (y * image.sizeX + x);
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
  return texture;
}
