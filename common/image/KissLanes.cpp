/*
 * Splits a transform length into its radix stages, and instantiates the four-lane plan once for
 * every unit that sees the header's extern declaration.
 */
#include "KissLanesImpl.h"

namespace kvr::detail {

std::vector<int> kissFactors(int n) {
  std::vector<int> factors;
  int p = 4;
  const double floorSqrt = std::floor(std::sqrt(static_cast<double>(n)));
  do {
    while (n % p) {
      switch (p) {
        case 4: p = 2; break;
        case 2: p = 3; break;
        default: p += 2; break;
      }
      // For n = 15 the result is 3, 5, 5, 1: after radix 3, p passes the root's floor of 3 and
      // takes the remaining 5 whole.
      if (p > floorSqrt) p = n;  // no more factors
    }
    n /= p;
    factors.push_back(p);
    factors.push_back(n);
  } while (n > 1);
  return factors;
}

template class KissLanePlanOf<LaneSample>;

}  // namespace kvr::detail
