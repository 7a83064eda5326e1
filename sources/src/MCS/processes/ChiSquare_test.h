#pragma once
// Chi-square of a histogram of cos(theta) over [-1, 1] in equal bins against an
// unnormalised density, integrated per bin by the midpoint rule.

#include <algorithm>
#include <numeric>
#include <vector>

namespace mcs::test {

inline int cosineBin(double c, int nbBins) { return std::min(nbBins - 1, static_cast<int>((c + 1) / 2 * nbBins)); }

template <class Density>
double chiSquareOfCosines(const std::vector<double>& counts, Density density) {
  const int nbBins = static_cast<int>(counts.size()), steps = 40;
  std::vector<double> expected(nbBins, 0.0);
  for (int b = 0; b < nbBins; ++b)
    for (int s = 0; s < steps; ++s) expected[b] += density(-1 + (b + (s + 0.5) / steps) * 2.0 / nbBins);
  const double total = std::accumulate(expected.begin(), expected.end(), 0.0);
  const double samples = std::accumulate(counts.begin(), counts.end(), 0.0);
  double chi2 = 0;
  for (int b = 0; b < nbBins; ++b) {
    const double e = std::max(expected[b] / total * samples, 1e-9);
    chi2 += (counts[b] - e) * (counts[b] - e) / e;
  }
  return chi2;
}

}  // namespace mcs::test
