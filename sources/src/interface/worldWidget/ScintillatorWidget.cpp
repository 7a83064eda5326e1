#include "interface/worldWidget/ScintillatorWidget.h"

#include <QEvent>

#include <limits>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/MaterialRules.h"
#include "ui_ScintillatorForm.h"
#include "world/World.h"

namespace {

constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kMicrometresPerMetre = 1e6;
constexpr double kMetresPerMicrometre = 1e-6;

double shownDensity(const Scintillator& s) { return s.density * material::kFieldPerModel; }
double shownGain(const Scintillator& s) { return s.gain; }
double shownRefractiveIndex(const Scintillator& s) { return s.refractiveIndex; }
double shownThickness(const World& world) { return world.detector.thickness * kMicrometresPerMetre; }

}  // namespace

ScintillatorWidget::ScintillatorWidget(World* world, Scintillator* customScintillator, QWidget* parent)
    : QWidget(parent),
      ui_(editor::builtForm<Ui::ScintillatorForm>(this)),
      world_(world),
      custom_(customScintillator),
      choice_({this, ui_->typeComboBox, world, customScintillator,
               [](World& w) -> Scintillator& { return w.detector.scintillator; }, &ScintillatorWidget::texts,
               [](const Scintillator&) { return true; }, [this] { updateUI(world_); }}) {
  choice_.fill();
  // The initial entry is no choice of the user's: connected only now.
  connect(ui_->typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &ScintillatorWidget::selectScintillator);
  connect(ui_->saveButton, &QPushButton::clicked, this, &ScintillatorWidget::saveScintillatorAs);
  connect(ui_->removeButton, &QPushButton::clicked, this, &ScintillatorWidget::deleteScintillator);
  connect(ui_->compositionLineEdit, &QLineEdit::textEdited, this, &ScintillatorWidget::setComposition);
  setUpFields();
  updateUI(world_);
}

ScintillatorWidget::~ScintillatorWidget() = default;

editor::CatalogueChoice<Scintillator>::Texts ScintillatorWidget::texts() {
  return {tr("<custom>"),
          tr("Error"),
          tr("Cannot find the scintillator named %1 in the database."),
          {tr("Choose name"), tr("Scintillator name:"), tr("Name used"),
           tr("The name %1 is already used. Please choose something else.")},
          tr("Saving failed"),
          tr("Failed to save the new scintillator: "),
          tr("Warning"),
          tr("Do you really want to delete the scintillator: "),
          tr("Couldn't remove scintillator: ")};
}

void ScintillatorWidget::setUpFields() {
  editor::setUp(*ui_->densitySpinBox, {spinbox::kShorter, material::kDensityUnit, kSmallestNormal, kHighest, 3, true});
  const editor::FieldSetUp plain{spinbox::kShorter, {}, kSmallestNormal, kHighest, 2, true};
  editor::setUp(*ui_->gainSpinBox, plain);
  editor::setUp(*ui_->refractiveIndexSpinBox, plain);
  editor::setUp(*ui_->thicknessSpinBox,
                {spinbox::kShorter, QString(QChar(0x00B5)) + "m", kSmallestNormal, kHighest, 2, true});
  editor::onEdited(ui_->densitySpinBox, this, [this](double value) {
    editRecord(*ui_->densitySpinBox, shownDensity,
               [value](Scintillator& s) { s.density = value * material::kModelPerField; });
  });
  editor::onEdited(ui_->gainSpinBox, this, [this](double value) {
    editRecord(*ui_->gainSpinBox, shownGain, [value](Scintillator& s) { s.gain = value; });
  });
  editor::onEdited(ui_->refractiveIndexSpinBox, this, [this](double value) {
    editRecord(*ui_->refractiveIndexSpinBox, shownRefractiveIndex,
               [value](Scintillator& s) { s.refractiveIndex = value; });
  });
  editor::onEdited(ui_->thicknessSpinBox, this, &ScintillatorWidget::setThickness);
}

void ScintillatorWidget::updateUI(World* world) {
  const Scintillator& record = world->detector.scintillator;
  // After an undo the World may hold another record than the list shows.
  choice_.followWorld();
  ui_->typeComboBox->setToolTip(tr("Select a scintillator") + "\n" + tr("Current scintillator: ") +
                                QString::fromStdString(record.name));
  choice_.showButtons(*ui_->saveButton, *ui_->removeButton);
  editor::setSilently(*ui_->compositionLineEdit, QString::fromStdString(record.formula));
  editor::setSilently(*ui_->densitySpinBox, shownDensity(record));
  editor::setSilently(*ui_->gainSpinBox, shownGain(record));
  editor::setSilently(*ui_->refractiveIndexSpinBox, shownRefractiveIndex(record));
  editor::setSilently(*ui_->thicknessSpinBox, shownThickness(*world));
}

void ScintillatorWidget::switchToCustom() { choice_.switchToCustom(); }

void ScintillatorWidget::setComposition(const QString& text) {
  Scintillator& record = world_->detector.scintillator;
  if (!WorldAccessor::confirmProjectionsDeletion(*world_)) {
    editor::setSilently(*ui_->compositionLineEdit, QString::fromStdString(record.formula));
    return;
  }
  record.formula = text.toStdString();
  // An invalid formula stays as typed, shown red; the set-up checks report it.
  if (!material::isValidFormula(record.formula)) {
    ui_->compositionLineEdit->setStyleSheet(material::kInvalidFormulaStyle);
    return;
  }
  ui_->compositionLineEdit->setStyleSheet(material::kValidFormulaStyle);
  switchToCustom();
  updateUI(world_);
  WorldAccessor::notifyProjectionParamsModified();
}

void ScintillatorWidget::editRecord(SpinBox& field, double (*shown)(const Scintillator&),
                                    const std::function<void(Scintillator&)>& write) {
  Scintillator& record = world_->detector.scintillator;
  if (!WorldAccessor::confirmProjectionsDeletion(*world_)) {
    editor::setSilently(field, shown(record));
    return;
  }
  write(record);
  switchToCustom();
  updateUI(world_);
  WorldAccessor::notifyProjectionParamsModified();
}

void ScintillatorWidget::setThickness(double micrometres) {
  if (!WorldAccessor::confirmProjectionsDeletion(*world_)) {
    editor::setSilently(*ui_->thicknessSpinBox, shownThickness(*world_));
    return;
  }
  world_->detector.thickness = micrometres * kMetresPerMicrometre;
  // The detector no longer is the catalogue assembly it was chosen as.
  world_->detector.name.clear();
  WorldAccessor::notifyProjectionParamsModified();
}

void ScintillatorWidget::selectScintillator(int index) { choice_.select(index); }

void ScintillatorWidget::saveScintillatorAs() { choice_.saveAs(); }

void ScintillatorWidget::deleteScintillator() { choice_.remove(); }

void ScintillatorWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
