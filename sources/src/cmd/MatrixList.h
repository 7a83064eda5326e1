#pragma once
// Matrix list files: one 4x4 matrix per line, 16 numbers row by row.

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

// What a list's matrices map. A projection matrix is projective: the same at
// any non-zero scale, which the renderer, in single precision, is not.
enum class MatrixKind { scene, projection };

// Reads one matrix per line; numbers are read as 32-bit floats and widened,
// and empty lines at the end are skipped. Projection matrices are scaled in
// double precision to a last row of norm 1, so that a matrix renders the same
// images at any positive scale. Throws std::invalid_argument naming the file,
// and the line where there is one, for a file that cannot be opened or read, a
// file beyond what a list holds (kvr::bounds::matrixList: 64 MB, lines of 64
// kB), a file without a matrix, a line without exactly 16 numbers (an empty
// line before more matrices included), a number that is not finite or beyond a
// float's range, and a singular matrix (one without an inverse in single
// precision, after the scaling).
std::vector<glm::dmat4> readMatrixList(const std::string& path, MatrixKind kind);

// The projection matrix scaled by a positive number to a last row of norm 1;
// a last row of zeros (a singular matrix) leaves it as it is.
glm::dmat4 normalisedProjection(const glm::dmat4& m);
