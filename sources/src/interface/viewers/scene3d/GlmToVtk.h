#pragma once
// glm keeps a matrix column by column in float, VTK row by row in double.

#include <glm/mat4x4.hpp>
#include <vtkMatrix4x4.h>
#include <vtkSmartPointer.h>

// Element (row i, column j) of the result is m[j][i], widened.
vtkSmartPointer<vtkMatrix4x4> toVtkMatrix(const glm::mat4& m);
// Element (row i, column j) of m becomes the result's [j][i].
glm::dmat4 toGlmMatrix(const vtkMatrix4x4& m);
