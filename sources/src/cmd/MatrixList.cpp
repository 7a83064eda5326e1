#include "MatrixList.h"

#include "common/core/UserFiles.h"
#include "common/core/WholeNumber.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <string_view>

namespace {

constexpr char kBlanks[] = " \t\r\v\f";

bool isBlank(const std::string& line) { return line.find_first_not_of(kBlanks) == std::string::npos; }

// The lines that are not blank, without copying any.
std::size_t linesWithText(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::size_t first = text.find_first_not_of(kBlanks, start);
    if (first < end) ++count;
    start = end + 1;
  }
  return count;
}

enum class Parsed { number, notANumber, tooLarge };

// The whole word as a float, whatever the process locale; "nan" and "inf"
// parse (and are then refused as not finite), a magnitude too small for a
// float becomes its nearest float.
Parsed parseFloat(std::string_view word, float& value) {
  const std::errc error = parseWholeNumber(word, value);
  if (error == std::errc()) return Parsed::number;
  if (error != std::errc::result_out_of_range) return Parsed::notANumber;
  double wide = 0;
  if (parseWholeNumber(word, wide) == std::errc()) {
    if (std::fabs(wide) > double(std::numeric_limits<float>::max())) return Parsed::tooLarge;
    value = float(wide);
    return Parsed::number;
  }
  // Beyond a double too: a positive exponent is too large, a negative one too small.
  const std::size_t e = word.find_first_of("eE");
  if (e != std::string_view::npos && e + 1 < word.size() && word[e + 1] == '-') {
    value = 0.0f;
    return Parsed::number;
  }
  return Parsed::tooLarge;
}

// The renderer casts rays with the inverse of a projection, and a scene
// matrix that flattens space leaves no body to cast; it takes both in single
// precision.
bool invertibleInFloat(const glm::dmat4& m) {
  if (!(std::fabs(glm::determinant(m)) > 0)) return false;
  const glm::dmat4 inverse = glm::inverse(m);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!(std::fabs(inverse[c][r]) <= double(std::numeric_limits<float>::max()))) return false;
  return true;
}

// A fault of the user's file, reported by the caller: no stack to log.
[[noreturn]] void refuse(const std::string& path, const std::string& what) {
  throw std::invalid_argument("Matrix file " + kvr::excerpt(path) + ": " + what);
}

// A file beyond its bounds is of another kind.
const kvr::TextLimits& kMatrixList = kvr::bounds::matrixList;

std::string listText(const std::string& path) {
  try {
    return kvr::readRegularFile(path, kMatrixList);
  } catch (const kvr::FileRefused& refused) {
    refuse(path, refused.reason());
  }
}

}  // namespace

// The sign is kept: it tells which side of the source is in front.
glm::dmat4 normalisedProjection(const glm::dmat4& m) {
  const double norm = std::sqrt(m[0][3] * m[0][3] + m[1][3] * m[1][3] + m[2][3] * m[2][3] + m[3][3] * m[3][3]);
  return norm > 0 ? m / norm : m;
}

std::vector<glm::dmat4> readMatrixList(const std::string& path, MatrixKind kind) {
  const std::string text = listText(path);
  // A matrix takes 128 bytes for the 32 of its shortest line: reserved once,
  // the list costs five times its text at the most, not eight. Blank lines
  // count for nothing: a file of 64 MB of them holds no matrix, whatever
  // memory the process may take.
  std::vector<glm::dmat4> matrices;
  matrices.reserve(linesWithText(text));
  std::size_t lineNumber = 0;
  std::size_t blankLine = 0;  // the first of the blank lines read since the last matrix
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (isBlank(line)) {
      if (blankLine == 0) blankLine = lineNumber;
      continue;
    }
    const std::string at = "line " + std::to_string(lineNumber);
    if (blankLine != 0) refuse(path, "line " + std::to_string(blankLine) + " is empty, before more matrices");
    std::istringstream words(line);
    glm::mat4 m(0.0f);
    for (int i = 0; i < 16; ++i) {
      std::string word;
      if (!(words >> word)) refuse(path, at + " holds " + std::to_string(i) + " numbers, not 16");
      const std::string number = "number " + std::to_string(i + 1) + " (" + kvr::excerpt(word) + ")";
      float value = 0;
      switch (parseFloat(word, value)) {
        case Parsed::notANumber: refuse(path, at + ": " + number + " is not a number");
        case Parsed::tooLarge: refuse(path, at + ": " + number + " is beyond a float's range");
        case Parsed::number: break;
      }
      if (!std::isfinite(value)) refuse(path, at + ": " + number + " is not a finite number");
      m[i % 4][i / 4] = value;  // number row*4+column+1 goes to [column][row]
    }
    // A 17th number is not noise to skip: the line is not the matrix it claims.
    std::size_t count = 16;
    for (std::string extra; words >> extra;) ++count;
    if (count != 16) refuse(path, at + " holds " + std::to_string(count) + " numbers, not 16");
    const glm::dmat4 matrix = kind == MatrixKind::projection ? normalisedProjection(glm::dmat4(m)) : glm::dmat4(m);
    if (!invertibleInFloat(matrix))
      refuse(path, at + ": the matrix is singular: it flattens the scene (an all-zero matrix makes it vanish) and "
                        "has no inverse in the single precision the renderer computes in");
    matrices.push_back(matrix);
  }
  if (matrices.empty()) refuse(path, "holds no matrix");
  return matrices;
}
