#pragma once
// The detector screen and the field of view of the 3-D view, as plain
// geometry and pixels, apart from the actors that draw them.

#include <vtkImageData.h>
#include <vtkSmartPointer.h>

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>

#include "common/image/MemoryImage.h"

// The screen rectangle of centre c, axes u and v (unit vectors from the host)
// and size width x height. Corners P0 to P3: (-u, +v), (+u, +v), (+u, -v),
// (-u, -v), so the texture's row 0 lies on the edge P3-P2.
struct ScreenRectangle {
  glm::vec3 centre{0.0f};
  glm::vec3 u{0.0f};
  glm::vec3 v{0.0f};
  float width = 0.0f;
  float height = 0.0f;

  std::array<glm::vec3, 4> corners() const;
};

// Grey level of one radiograph value: (value - low) * 255 / (high - low) in
// double, clamped to 0..255, then narrowed to float and truncated. NaN gives
// 0; with high == low every finite value gives 0 or 255 by its sign, and
// low itself gives 0.
std::uint8_t screenGreyLevel(float value, double low, double high);

// Why the image cannot be the screen's texture (its type is not float32, it
// has no row, column or slice), or an empty text when it can.
std::string unusableScreenImageReason(const MemoryImage* image);

// The first slice as an RGB image of equal grey components, of dimensions
// (sizeX, sizeY, 1); the image must be usable.
vtkSmartPointer<vtkImageData> screenTextureImage(const MemoryImage& image, double low, double high);
