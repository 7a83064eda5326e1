#include "MatrixList.h"

#include <fstream>
#include <locale>
#include <sstream>

std::vector<glm::dmat4> readMatrixList(const std::string& path) {
  std::vector<glm::dmat4> matrices;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream numbers(line);
    numbers.imbue(std::locale::classic());
    glm::mat4 m(0.0f);
    for (int i = 0; i < 16; ++i) {
      float value;
      if (!(numbers >> value)) return matrices;
      m[i % 4][i / 4] = value;  // number row*4+column+1 goes to [column][row]
    }
    matrices.emplace_back(m);
  }
  return matrices;
}
