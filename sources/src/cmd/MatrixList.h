#pragma once
// Matrix list files: one 4x4 matrix per line, 16 numbers row by row.

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

// Reads one matrix per line; numbers are read as 32-bit floats and widened,
// and empty lines at the end are skipped. Throws std::invalid_argument naming the file, and the line
// where there is one, for a file that cannot be opened or read, a file without
// a matrix, a line without exactly 16 numbers (an empty line before more matrices
// included), a number that is not finite or beyond a float's range, and a
// singular matrix (one without an inverse in single precision).
std::vector<glm::dmat4> readMatrixList(const std::string& path);
