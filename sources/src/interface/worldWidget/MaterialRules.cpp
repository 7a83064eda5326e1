/*
 * Sets the look and limits that material editors share for formula and density fields, and answers
 * through the periodic table whether a text is an element symbol or a valid formula.
 */
#include "interface/worldWidget/MaterialRules.h"

#include <limits>

#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/EditorPage.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"

namespace material {

// Built during static initialisation, so initialisers of globals in other files must not rely on
// it.
const QString kDensityUnit = QString("g/cm") + QChar(0x00B3);
const QString kValidFormulaStyle =
    "QLineEdit { background: rgb(5, 127, 68); selection-background-color: rgb(125, 125, 125); }";
const QString kInvalidFormulaStyle =
    "QLineEdit { background: rgb(125, 18, 20); selection-background-color: rgb(125, 125, 125); }";
const QString kElementFormulaStyle =
    "QLineEdit { background: rgb(196, 99, 50); selection-background-color: rgb(125, 125, 125); }";

namespace {
constexpr int kDensityPrecision = 2;
}  // namespace

bool isElementSymbol(const std::string& text) {
  const PeriodicTable& table = PeriodicTable::getInstance(true);
  const int z = table.getAtomicNumber(text);
  // The lookup alone is not enough: should "Iron" yield 26, its symbol "Fe" differs from the text
  // and the answer is false.
  return z > 0 && table.symbol(z) == text;
}

bool isValidFormula(const std::string& formula) {
  return PeriodicTable::getInstance(true).getMaterialFromFormula(formula, "", -1, false)->isValid();
}

editor::FieldSetUp densityFieldSetUp() {
  editor::FieldSetUp density;
  // For double, min() is the smallest positive normal value; lowest() would admit negative
  // densities.
  density.minimum = std::numeric_limits<double>::min();
  return density;
}

void setUpDensityField(SpinBox& field) {
  editor::FieldSetUp density = densityFieldSetUp();
  density.mode = spinbox::kShorter;
  density.unit = kDensityUnit;
  density.precision = kDensityPrecision;
  editor::setUp(field, density);
  field.setSingleStep(kDensityStep, false);
}

}  // namespace material
