/*
 * Copies 4 by 4 matrices between glm and VTK with the indices swapped, so a translation in glm's
 * m[3] lands in VTK's column 3.
 */
#include "interface/viewers/scene3d/GlmToVtk.h"

vtkSmartPointer<vtkMatrix4x4> toVtkMatrix(const glm::mat4& m) {
  auto matrix = vtkSmartPointer<vtkMatrix4x4>::New();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix->SetElement(i, j, static_cast<double>(m[j][i]));
  return matrix;
}

glm::dmat4 toGlmMatrix(const vtkMatrix4x4& m) {
  glm::dmat4 matrix(1.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[j][i] = m.GetElement(i, j);
  return matrix;
}
