#pragma once
// Loads the generated element data once per test suite, for material tests.

#include "PeriodicTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace elements::test {

class LoadedTable : public ::testing::Test {
protected:
  static void SetUpTestSuite() { PeriodicTable::getInstance(false).load(PELORIX_RESOURCES_DIR); }
  const PeriodicTable& table = PeriodicTable::getInstance(true);

  // Mass fractions of atom counts from the table's weights.
  std::map<std::string, double> fractionsOf(const std::map<std::string, double>& counts) const {
    std::map<std::string, double> fractions;
    double total = 0;
    for (const auto& [symbol, n] : counts) total += n * table.weight(table.getAtomicNumber(symbol));
    for (const auto& [symbol, n] : counts) fractions[symbol] = n * table.weight(table.getAtomicNumber(symbol)) / total;
    return fractions;
  }
};

}  // namespace elements::test
