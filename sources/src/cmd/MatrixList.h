#pragma once
// Matrix list files: one 4x4 matrix per line, 16 numbers row by row.

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

// Reads matrices until the first line that does not hold 16 numbers; numbers
// are read as 32-bit floats and widened. A file that cannot be opened gives an
// empty list.
std::vector<glm::dmat4> readMatrixList(const std::string& path);
