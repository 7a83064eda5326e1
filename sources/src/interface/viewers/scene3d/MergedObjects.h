#pragma once
// Many small objects drawn as one. The renderer costs every actor a draw of
// its own, state and matrices set again: a scene of thousands of small parts
// spends most of a frame there in software, whatever their triangles. Their
// surfaces are copied into one poly data instead, each posed by its matrix
// and painted its colour point by point.

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <glm/mat4x4.hpp>

#include <array>
#include <vector>

namespace scene3d {

struct MergedPart {
  vtkPolyData* data = nullptr;
  glm::mat4 matrix{1.0f};
  // Red, green, blue and opacity, 0 to 1.
  std::array<double, 4> colour{};
};

// Whether the data is surfaces alone (no vertices, lines or strips), which
// the merged copy holds.
bool mergeable(vtkPolyData* data);

// The parts' polygons in one poly data, points posed by each part's matrix,
// with RGBA colours (unsigned char) as point scalars. Null without parts.
vtkSmartPointer<vtkPolyData> mergedPolyData(const std::vector<MergedPart>& parts);

}  // namespace scene3d
