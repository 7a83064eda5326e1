#pragma once
// The small dialog through which a material section saves its custom material
// as a user entry of the composite-material catalogue (new form: the user
// names it) or edits a user entry (edit form: the user changes its formula and
// density). It only collects and checks the values; the caller writes the
// catalogue once the dialog is accepted. Densities are kg/m3 here and g/cm3
// in the field.
//
// The user catalogue is a "name;formula;density" file without quoting, so a
// name holding ";" or a line break would not survive the next load: the new
// form refuses such names, and an empty one.

#include <QDialog>

#include <memory>
#include <string>

class QPushButton;

namespace Ui {
class CompositeMaterialForm;
}

class CompositeMaterialForm : public QDialog {
  Q_OBJECT

public:
  // The edit form of the catalogue entry `name`.
  CompositeMaterialForm(const std::string& name, const std::string& formula, double density);
  // The new-material form for that formula and density.
  CompositeMaterialForm(const std::string& formula, double density);
  ~CompositeMaterialForm() override;

  std::string name() const;
  std::string formula() const;
  double density() const;  // kg/m3

  void validateFormula(const QString& text);
  void validateName(const QString& text);

private:
  explicit CompositeMaterialForm(double density);
  QPushButton* okButton() const;
  void showFormulaTest(const QString& text);
  void showGiven(const std::string& name, const std::string& formula);

  std::unique_ptr<Ui::CompositeMaterialForm> ui_;
  std::string givenName_;
  std::string givenFormula_;
};
