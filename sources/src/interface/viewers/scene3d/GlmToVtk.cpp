#include "interface/viewers/scene3d/GlmToVtk.h"

vtkSmartPointer<vtkMatrix4x4> toVtkMatrix(const glm::mat4& m) {
  auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix->SetElement(i, j, static_cast<double>(m[j][i]));
  return matrix;
}
