#include "interface/worldWidget/MaterialRules.h"

#include <limits>

#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "world/CompositeMaterial.h"
#include "world/PeriodicTable.h"

namespace material {

const QString kDensityUnit = QString("g/cm") + QChar(0x00B3);
const QString kValidFormulaStyle =
    "QLineEdit { background: rgb(5, 127, 68); selection-background-color: rgb(125, 125, 125); }";
const QString kInvalidFormulaStyle =
    "QLineEdit { background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); }";
const QString kElementFormulaStyle =
    "QLineEdit { background: rgb(196, 99, 50); selection-background-color: rgb(125, 125, 125); }";

namespace {
// The toolkit rounds a range to the field's decimals: at the usual count the
// smallest normal double would become a minimum of 0. 323 is the most it takes.
constexpr int kMostDecimals = 323;
constexpr int kDensityPrecision = 2;
}  // namespace

bool isElementSymbol(const std::string& text) {
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  const int z = table.getAtomicNumber(text);
  return z > 0 && table.symbol(z) == text;
}

bool isValidFormula(const std::string& formula) {
  return PeriodicTable::getInstance(true).getMaterialFromFormula(formula, "", -1, false)->isValid();
}

void refuseNonPositive(SpinBox& field) {
  field.setDecimals(kMostDecimals);
  field.setMinimum(std::numeric_limits<double>::min(), false);
}

void setUpDensityField(SpinBox& field) {
  field.setUnit(kDensityUnit);
  field.setSingleStep(kDensityStep, false);
  refuseNonPositive(field);
  field.setPrecision(kDensityPrecision);
  field.setDisplayMode(spinbox::kShorter);
}

}  // namespace material
