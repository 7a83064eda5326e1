#pragma once
// Writes a tiny resources folder in the element-file formats, for reader tests.

#include "common/testsupport/TempDir.h"

#include <array>
#include <string>
#include <vector>

namespace elements::test {

// One FFAST row: energy keV, f1, f2, photo, scattering, total (cm2/g).
using FfastRow = std::array<double, 6>;
// One XCOM record: MeV, coherent, incoherent, photo, pair n., pair e., total, total w/o coherent.
using XcomRecord = std::array<float, 8>;

struct ElementFiles {
  std::vector<FfastRow> ffast;
  std::vector<XcomRecord> xcom;
};

class ElementFolder {
public:
  ElementFolder();
  std::string dir() const { return temp_.path().string(); }

  void writeAbbr(const std::string& text) const;
  void writeWeights(const std::string& text) const;
  void writeDensities(const std::string& text) const;
  void writeElement(int z, const ElementFiles& files) const;
  // Declares `count` more XCOM records than it holds.
  void writeTruncatedXcom(int z, int count) const;
  std::string ffastPath(int z) const;
  std::string xcomPath(int z) const;

private:
  kvr::test::TempDir temp_;
};

}  // namespace elements::test
