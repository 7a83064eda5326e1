#pragma once
// What the material section of the component and subcomponent pages and the
// composite-material dialog agree on: the colours of a formula field, which
// texts are element symbols and valid formulas, and the density field in g/cm3.

#include <QString>

#include "interface/worldWidget/EditorPage.h"

#include <string>

class SpinBox;

namespace material {

// Model densities are kg/m3, density fields show g/cm3.
inline constexpr editor::ShownUnit kGramsPerCubicCentimetre{3};
inline constexpr double kDensityStep = 0.1;  // g/cm3
extern const QString kDensityUnit;           // "g/cm³"

extern const QString kValidFormulaStyle;
extern const QString kInvalidFormulaStyle;
extern const QString kElementFormulaStyle;

// Exactly the symbol of an element ("Fe"), not its name ("Iron").
bool isElementSymbol(const std::string& text);
// The formula parses into a composition (through the process-wide formula cache).
bool isValidFormula(const std::string& formula);

// A plain field that refuses densities of 0 and below: its minimum is the
// smallest normal double.
editor::FieldSetUp densityFieldSetUp();
// That field with "g/cm³", step 0.1, precision 2 and the shorter display.
void setUpDensityField(SpinBox& field);

}  // namespace material
