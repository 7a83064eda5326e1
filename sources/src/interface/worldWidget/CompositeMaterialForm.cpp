/*
 * Builds one dialog in two modes: one locks the name and checks the formula as it is typed, the
 * other locks formula and density and checks the name. Both public constructors first delegate to
 * the private one, which creates the widgets and fills the density. The OK button carries the
 * result of the latest check, so each constructor ends with a check of its starting text.
 */
#include "interface/worldWidget/CompositeMaterialForm.h"

#include <QPushButton>

#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/EditorPage.h"
#include "interface/worldWidget/MaterialRules.h"
#include "ui_CompositeMaterialForm.h"
#include "world/elements/PeriodicTable.h"

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Characters the catalogue file cannot hold inside a name.
bool fitsTheCatalogueFile(const QString& name) {
  return !name.contains(';') && !name.contains('\n') && !name.contains('\r');
}

}  // namespace

CompositeMaterialForm::CompositeMaterialForm(double density) : ui_(std::make_unique<Ui::CompositeMaterialForm>()) {
  ui_->setupUi(this);
  // The whole finite range by default; 0 and negative densities are refused.
  SpinBox& field = *ui_->densitySpinBox;
  editor::setUp(field, material::densityFieldSetUp());
  // Set without signals, and converted for display: 1500 kg/m3 is shown as 1.5.
  editor::setSilently(field, material::kGramsPerCubicCentimetre.shown(density));
}

CompositeMaterialForm::CompositeMaterialForm(const std::string& name, const std::string& formula, double density)
    : CompositeMaterialForm(density) {
  showGiven(name, formula);
  ui_->friendlyNameEdit->setEnabled(false);
  // Only typing runs the full check with its tooltip; the starting formula gets the plain test
  // below.
  connect(ui_->compositionEdit, &QLineEdit::textEdited, this, &CompositeMaterialForm::validateFormula);
  // The parameter hides the method of the same name, hence this->.
  showFormulaTest(QString::fromStdString(this->formula()));
}

CompositeMaterialForm::CompositeMaterialForm(const std::string& formula, double density)
    : CompositeMaterialForm(density) {
  connect(ui_->friendlyNameEdit, &QLineEdit::textEdited, this, &CompositeMaterialForm::validateName);
  showGiven(std::string(), formula);
  ui_->compositionEdit->setEnabled(false);
  SpinBox& field = *ui_->densitySpinBox;
  field.setUnit(material::kDensityUnit);
  field.setSingleStep(material::kDensityStep, false);
  editor::setSilently(field, material::kGramsPerCubicCentimetre.shown(density));
  field.setEnabled(false);
  // The name starts empty, so this call leaves OK disabled until a usable name is typed.
  validateName(QString::fromStdString(name()));
}

CompositeMaterialForm::~CompositeMaterialForm() = default;

// A name or formula too long for its field is shown by its ends and kept
// whole: the form hands back what it was given, never the excerpt.
void CompositeMaterialForm::showGiven(const std::string& name, const std::string& formula) {
  givenName_ = name;
  givenFormula_ = formula;
  editor::showWhole(*ui_->friendlyNameEdit, fromStd(name));
  editor::showWhole(*ui_->compositionEdit, fromStd(formula));
}

std::string CompositeMaterialForm::name() const {
  // While the field shows an excerpt, its text is not the name, so the given one is returned.
  return editor::showsCut(*ui_->friendlyNameEdit) ? givenName_ : ui_->friendlyNameEdit->text().toStdString();
}

std::string CompositeMaterialForm::formula() const {
  return editor::showsCut(*ui_->compositionEdit) ? givenFormula_ : ui_->compositionEdit->text().toStdString();
}

// Converts back to the unit of the constructors: 2.5 in the field returns 2500.
double CompositeMaterialForm::density() const { return material::kGramsPerCubicCentimetre.stored(ui_->densitySpinBox->value()); }

QPushButton* CompositeMaterialForm::okButton() const { return ui_->buttonBox->button(QDialogButtonBox::Ok); }

// Sets OK and the colour together from one result and leaves the tooltip to the caller.
void CompositeMaterialForm::showFormulaTest(const QString& text) {
  const bool valid = material::isValidFormula(text.toStdString());
  okButton()->setEnabled(valid);
  ui_->compositionEdit->setStyleSheet(valid ? material::kValidFormulaStyle : material::kInvalidFormulaStyle);
}

void CompositeMaterialForm::validateFormula(const QString& text) {
  QLineEdit& edit = *ui_->compositionEdit;
  // Element symbols are caught before the formula test and get their own colour and tooltip: Fe
  // stops here, while H2O and H2Q go on.
  if (material::isElementSymbol(text.toStdString())) {
    okButton()->setEnabled(false);
    edit.setStyleSheet(material::kElementFormulaStyle);
    edit.setToolTip(tr("Can't add basic chemical element to custom composite material list"));
    return;
  }
  showFormulaTest(text);
  // Reads the OK state just set by the test; the empty string clears the tooltip of an earlier bad
  // formula.
  edit.setToolTip(okButton()->isEnabled() ? QString() : tr("Invalid composite material formula"));
}

// Three conditions must hold together: some text, no separator or line break, and no catalogue
// entry of that name. The last covers built-in entries too, so Water is refused while Wate passes.
void CompositeMaterialForm::validateName(const QString& text) {
  okButton()->setEnabled(!text.isEmpty() && fitsTheCatalogueFile(text) &&
                         !PeriodicTable::getInstance(true).isCompositeMaterial(text.toStdString()));
}
