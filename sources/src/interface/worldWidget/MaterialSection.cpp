#include "interface/worldWidget/MaterialSection.h"

#include <QIcon>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <cmath>
#include <utility>

#include "common/core/Log.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "interface/worldWidget/CompositeMaterialForm.h"
#include "interface/worldWidget/EditorPage.h"
#include "interface/worldWidget/MaterialRules.h"
#include "ui_ComponentForm.h"
#include "world/elements/CompositeMaterial.h"
#include "world/elements/PeriodicTable.h"
#include "world/World.h"

namespace {

// Densities closer than this (kg/m3) are the catalogue entry's own.
constexpr double kSameEntryDensity = 1e-20;
// A density field value times 1000 this close to the body's is the body's.
constexpr double kSameFieldDensity = 1e-9;
// The density "<custom>" starts with, as the field shows it (kg/m3).
constexpr double kCustomDensity = 1000.0;

PeriodicTable& catalogue() { return PeriodicTable::getInstance(true); }

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The body's material is the catalogue entry as the entry is now, formula
// and density: an undo brings back a material under the entry's name with the
// formula or density it had before the entry or the body was edited, which
// is no longer the entry, however the body came to it.
bool holdsEntry(const ObjectSample& body, const CompositeMaterial& entry) {
  return body.getMaterialName() == entry.name &&
         std::abs(entry.getDensity() - body.getDensity()) <= kSameEntryDensity;
}

}  // namespace

MaterialSection::MaterialSection(Ui::ComponentForm& ui, const World* world, SampleBody body, std::string name,
                                 QWidget* page)
    : QObject(page), ui_(ui), world_(world), body_(std::move(body)), name_(std::move(name)), page_(page) {
  material::setUpDensityField(*ui_.densitySpinBox);
  ui_.densitySpinBox->setSpecialValueText("0 " + material::kDensityUnit);
  ui_.friendlyNameComboBox->setItemDelegate(new QStyledItemDelegate(ui_.friendlyNameComboBox));
  fillMaterialComboBox();
  connect(ui_.friendlyNameComboBox, QOverload<int>::of(&QComboBox::activated), this,
          &MaterialSection::selectMaterial);
  if (const ObjectSample* body = object()) editor::setSilently(*ui_.compositionEdit, fromStd(body->getMaterialName()));
  connect(ui_.compositionEdit, &QLineEdit::textEdited, this, &MaterialSection::setComposition);
  connect(ui_.autoDensityPushButton, &QPushButton::clicked, this, &MaterialSection::importDensity);
  if (const ObjectSample* body = object()) showDensity(body->getDensity());
  editor::onEdited(ui_.densitySpinBox, this, &MaterialSection::setDensity);
  connect(ui_.addMaterialButton, &QPushButton::pressed, this, &MaterialSection::addMaterial);
  connect(ui_.editMaterialButton, &QPushButton::pressed, this, &MaterialSection::editMaterial);
  connect(ui_.removeMaterialButton, &QPushButton::pressed, this, &MaterialSection::removeMaterial);
  updateMaterial();
}

const ObjectSample* MaterialSection::object() const { return reachOrDisable(body_, *world_, page_); }

double MaterialSection::fieldDensity() const {
  return material::kGramsPerCubicCentimetre.stored(ui_.densitySpinBox->value());
}

std::string MaterialSection::fieldFormula() const {
  const ObjectSample* body = object();
  if (body && editor::showsCut(*ui_.compositionEdit)) return body->getMaterialName();
  return ui_.compositionEdit->text().toStdString();
}

void MaterialSection::showState() {
  fillMaterialComboBox();
  updateMaterial();
}

void MaterialSection::showDensity(double kilogramsPerCubicMetre) {
  // A body without material has no density (0). The field, which takes only
  // positive densities, holds its least value then and says "0" (its special
  // text, the value the body has): no entry of the user's was refused, so
  // nothing blinks.
  SpinBox& field = *ui_.densitySpinBox;
  const double shown = material::kGramsPerCubicCentimetre.shown(kilogramsPerCubicMetre);
  if (shown != 0.0) return editor::setSilently(field, shown);
  // The least value itself, which the special text stands for; the spin box's
  // own setValue would hold the value its digits read as.
  const QSignalBlocker blocker(field);
  field.showStored(field.acceptedMinimum());  // ends the hold of a density outside the range
  field.QDoubleSpinBox::setValue(field.minimum());
}

void MaterialSection::showFromBody(const ObjectSample& body) {
  editor::setSilently(*ui_.compositionEdit, fromStd(body.getMaterialName()));
  showDensity(body.getDensity());
}

void MaterialSection::updateUI() {
  if (const ObjectSample* body = object()) {
    showFromBody(*body);
    showState();
  }
}

void MaterialSection::fillMaterialComboBox() {
  QComboBox& combo = *ui_.friendlyNameComboBox;
  const QSignalBlocker blocker(combo);
  combo.clear();
  combo.addItem(QIcon(":/commonDark/custom.svg"), componentText(QT_TRANSLATE_NOOP("ComponentWidget", "<custom>")));
  const ObjectSample* body = object();
  const std::string current = body ? body->getMaterialFriendlyName() : std::string();
  materialIndex_ = -1;
  const std::vector<std::string> names = catalogue().getCompositeMaterialNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto entry = catalogue().getCompositeMaterial(names[i]);
    const bool builtIn = entry && entry->isBuiltin();
    combo.addItem(QIcon(builtIn ? ":/commonDark/lock.svg" : ":/commonDark/user.svg"), fromStd(names[i]));
    if (names[i] == current && entry && holdsEntry(*body, *entry)) materialIndex_ = static_cast<int>(i);
  }
  materialIndex_ += 1;
  combo.setCurrentIndex(materialIndex_);
}

void MaterialSection::updateMaterial() {
  const ObjectSample* body = object();
  if (!body) return;
  const QComboBox& combo = *ui_.friendlyNameComboBox;
  bool custom = combo.currentIndex() == 0;
  if (!custom) {
    const auto entry = catalogue().getCompositeMaterial(combo.currentText().toStdString());
    // An entry gone from the catalogue leaves nothing to match.
    custom = !entry || std::abs(entry->getDensity() - body->getDensity()) > kSameEntryDensity;
  }
  bool validFormula = true;
  if (custom) {
    validFormula = body->hasMaterial() && body->getMaterial()->isValid();
    if (!validFormula) KVR_LOG(debug) << "Object " << kvr::excerpt(name_) << " has an invalid composition";
    ui_.compositionEdit->setStyleSheet(validFormula ? material::kValidFormulaStyle : material::kInvalidFormulaStyle);
  } else {
    ui_.compositionEdit->setStyleSheet(QString());
  }
  const bool densitySet = body->getDensity() > 0 &&
                          std::abs(body->getDensity() - fieldDensity()) <
                              kSameFieldDensity;
  const bool element = material::isElementSymbol(body->getMaterialName());
  ui_.autoDensityPushButton->setVisible(element);

  ui_.addMaterialButton->setVisible(custom);
  if (custom) {
    ui_.editMaterialButton->setVisible(false);
    ui_.removeMaterialButton->setVisible(false);
    QPushButton& save = *ui_.addMaterialButton;
    const bool complete = validFormula && densitySet;
    save.setEnabled(complete && !element);
    if (complete && !element)
      save.setToolTip(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Save current material")));
    else if (complete)
      save.setToolTip(componentText(
          QT_TRANSLATE_NOOP("ComponentWidget", "Can't add basic chemical element to custom composite material list")));
    else
      save.setToolTip(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Setup correct material formula and density")));
  } else {
    const bool userEntry = !body->isMaterialBuiltIn();
    ui_.editMaterialButton->setVisible(userEntry);
    ui_.removeMaterialButton->setVisible(userEntry);
  }
}

// The field keeps what is typed (and its cursor) once the World took it.
void MaterialSection::setComposition(const QString& text) {
  const ObjectSample* body = object();
  if (!body) return;
  const std::string formula = text.toStdString();
  if (!changeBody(*world_, body_, [&formula](ObjectSample& o) { o.setMaterialFormula(formula); }))
    editor::setSilently(*ui_.compositionEdit, fromStd(body->getMaterialName()));
  showState();
}

// Choosing the entry the body holds changes nothing and asks nothing.
void MaterialSection::selectMaterial(int index) {
  if (!object()) return;
  if (index > 0 && index != materialIndex_) {
    const std::string entryName = ui_.friendlyNameComboBox->itemText(index).toStdString();
    if (const auto entry = catalogue().getCompositeMaterial(entryName))
      changeBody(*world_, body_, [&entry](ObjectSample& o) { o.setMaterial(entry); });
    else
      KVR_LOG(error) << "Can't find material with name " << kvr::excerpt(entryName);
  } else if (index == 0 && materialIndex_ != 0) {
    // The density the field shows, so that a formula typed next makes a
    // material of that density rather than one of 0 shown as 1 g/cm3.
    changeBody(*world_, body_, [](ObjectSample& o) {
      o.resetMaterial();
      o.setDensity(kCustomDensity);
    });
  }
  updateUI();
}

void MaterialSection::setDensity(double gramsPerCubicCentimetre) {
  const ObjectSample* body = object();
  if (!body) return;
  const double density = material::kGramsPerCubicCentimetre.stored(gramsPerCubicCentimetre);
  changeBody(*world_, body_, [density](ObjectSample& o) { o.setDensity(density); });
  showDensity(body->getDensity());
  showState();
}

void MaterialSection::importDensity() {
  const ObjectSample* body = object();
  if (!body) return;
  const std::string formula = body->getMaterialName();
  if (!material::isElementSymbol(formula)) {
    warn(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Density not available for compounds.")),
         componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Density not available")));
    return;
  }
  // A new density makes stored radiographs stale like any other edit.
  const double density = catalogue().density(catalogue().getAtomicNumber(formula));
  changeBody(*world_, body_, [density](ObjectSample& o) { o.setDensity(density); });
  showDensity(body->getDensity());
  showState();
}

// The entry is the catalogue's at once; the body takes it as a change of the
// World, which a declined question leaves as it was.
void MaterialSection::addMaterial() {
  if (!object()) return;
  CompositeMaterialForm form(fieldFormula(), fieldDensity());
  if (dialogs::exec(form) != QDialog::Accepted) return;
  if (material::isElementSymbol(form.formula())) {
    warn(componentText(
        QT_TRANSLATE_NOOP("ComponentWidget", "Can't add basic chemical element to custom composite material list")));
    return;
  }
  const auto entry = catalogue().addCompositeMaterial(form.name(), form.formula(), form.density());
  if (!entry) {
    warn(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Failed to add material, please check logs")));
    return;
  }
  changeBody(*world_, body_, [&entry](ObjectSample& o) { o.setMaterial(entry); });
  updateUI();
  warnIfCatalogueUnsaved();
}

void MaterialSection::editMaterial() {
  if (!object()) return;
  CompositeMaterialForm form(ui_.friendlyNameComboBox->currentText().toStdString(),
                             fieldFormula(), fieldDensity());
  if (dialogs::exec(form) != QDialog::Accepted) return;
  const auto previous = catalogue().getCompositeMaterial(form.name());
  if (!catalogue().modifyCompositeMaterial(form.name(), form.formula(), form.density())) {
    warn(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Failed to modify material, please check logs")));
    return;
  }
  // The catalogue holds a new material object for the entry now: the body and
  // every other body of the entry take it, or they would keep the old formula
  // and density under the entry's name.
  const auto entry = catalogue().getCompositeMaterial(form.name());
  const double previousDensity = previous->getDensity();
  const SampleBody& body = body_;
  WorldAccessor::change(*world_, [&body, &entry, previousDensity](World& w) {
    if (ObjectSample* o = body.object(w)) o->setMaterial(entry);
    followCatalogueEntry(w.sampleComponents, entry, previousDensity);
  });
  updateUI();
  warnIfCatalogueUnsaved();
}

void MaterialSection::removeMaterial() {
  const ObjectSample* body = object();
  if (!body) return;
  dialogs::MessageBoxRequest question;
  question.icon = QMessageBox::Question;
  question.text = componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Operation confirmation requested"));
  question.informativeText = componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Delete the material definition?"));
  question.buttons = QMessageBox::Ok | QMessageBox::Cancel;
  question.defaultButton = QMessageBox::Cancel;
  if (dialogs::messageBox(question).button != QMessageBox::Ok) return;
  if (!catalogue().removeCompositeMaterial(body->getMaterialFriendlyName())) {
    warn(componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Failed to remove material, please check logs")));
    return;
  }
  changeBody(*world_, body_, [](ObjectSample& o) { o.resetMaterial(); });
  updateUI();
  warnIfCatalogueUnsaved();
}

void MaterialSection::warnIfCatalogueUnsaved() {
  const std::string& failure = catalogue().userFileFailure();
  if (failure.empty()) return;
  warn(componentText(QT_TRANSLATE_NOOP("ComponentWidget",
                                       "The material list could not be saved; the change lasts only until the "
                                       "program closes.\n%1"))
           .arg(fromStd(failure)));
}

void MaterialSection::warn(const QString& text, const QString& title) {
  dialogs::warning(page_, title.isEmpty() ? componentText(QT_TRANSLATE_NOOP("ComponentWidget", "Operation failed")) : title,
                   text);
}
