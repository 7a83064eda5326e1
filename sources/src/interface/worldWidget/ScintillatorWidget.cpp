/*
 * Shows the scintillator record and thickness held by the World in a form, and carries the user's
 * edits back to it. Edits of the record go through choice_, which also ties the record to the
 * catalogue list; the thickness belongs to the detector and goes straight through WorldAccessor.
 * After an edit the fields are filled again from the World, not from what was typed, so a refused
 * change puts the old value back. Filling is silent, so that it does not return as another edit.
 */
#include "interface/worldWidget/ScintillatorWidget.h"

#include <QEvent>

#include <limits>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/widgets/WidgetHelpers.h"
#include "interface/worldWidget/MaterialRules.h"
#include "ui_ScintillatorForm.h"
#include "world/World.h"

namespace {

// min() of a floating-point type is its smallest positive normal number, not its most negative
// one: the fields' range starts just above zero, leaving out zero itself.
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kHighest = std::numeric_limits<double>::max();
// The thickness field shows micrometres.
constexpr editor::ShownUnit kMicrometres{-6};

// Density is stored in kg/m3 and shown in g/cm3: 4510 reads 4.51. Gain and refractive index are
// shown as stored.
double shownDensity(const Scintillator& s) { return material::kGramsPerCubicCentimetre.shown(s.density); }
double shownGain(const Scintillator& s) { return s.gain; }
double shownRefractiveIndex(const Scintillator& s) { return s.refractiveIndex; }
// Stored in metres: 0.0002 is shown as 200.
double shownThickness(const World& world) { return kMicrometres.shown(world.detector.thickness); }

}  // namespace

// choice_ is handed ui_->typeComboBox, so ui_ has to stay declared before choice_ in the header:
// members are initialised in the order of declaration.
ScintillatorWidget::ScintillatorWidget(const World* world, Scintillator* customScintillator, QWidget* parent)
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
  // textEdited comes only from typing, not from setText, so filling the field does not call
  // setComposition.
  connect(ui_->compositionLineEdit, &QLineEdit::textEdited, this, &ScintillatorWidget::setComposition);
  setUpFields();
  // Comes after setUpFields, so that the fields have their units and ranges before the first
  // values go in.
  updateUI(world_);
}

// Defined here because the header only declares Ui::ScintillatorForm, and unique_ptr needs the
// complete type to delete it.
ScintillatorWidget::~ScintillatorWidget() = default;

// The strings are matched to the members of Texts by position alone, so a swapped pair would still
// compile. Texts ending in a colon and a space have the name appended.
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
    // Back from the shown unit: a typed 5 is stored as 5000.
    const double density = material::kGramsPerCubicCentimetre.stored(value);
    editRecord([density](Scintillator& s) { s.density = density; });
  });
  editor::onEdited(ui_->gainSpinBox, this,
                   [this](double value) { editRecord([value](Scintillator& s) { s.gain = value; }); });
  editor::onEdited(ui_->refractiveIndexSpinBox, this,
                   [this](double value) { editRecord([value](Scintillator& s) { s.refractiveIndex = value; }); });
  editor::onEdited(ui_->thicknessSpinBox, this, &ScintillatorWidget::setThickness);
}

// Expects the World given to the constructor: the record is read from the argument, while choice_
// follows the pointer it got there.
void ScintillatorWidget::updateUI(const World* world) {
  const Scintillator& record = world->detector.scintillator;
  // After an undo the World may hold another record than the list shows.
  choice_.followWorld();
  ui_->typeComboBox->setToolTip(tr("Select a scintillator") + "\n" + tr("Current scintillator: ") +
                                shownName(record.name));
  // The buttons and the formula's colour depend on whether the custom entry is current, so both
  // come after followWorld().
  choice_.showButtons(*ui_->saveButton, *ui_->removeButton);
  editor::setSilently(*ui_->compositionLineEdit, QString::fromStdString(record.formula));
  showFormulaState(record);
  editor::setSilently(*ui_->densitySpinBox, shownDensity(record));
  editor::setSilently(*ui_->gainSpinBox, shownGain(record));
  editor::setSilently(*ui_->refractiveIndexSpinBox, shownRefractiveIndex(record));
  editor::setSilently(*ui_->thicknessSpinBox, shownThickness(*world));
}

// An invalid formula stays as typed, shown red; the set-up checks report it.
// The field keeps what is typed (and its cursor) once the World took it.
void ScintillatorWidget::setComposition(const QString& text) {
  const std::string formula = text.toStdString();
  const WorldAccessor::Applied applied = choice_.editRecord([&formula](Scintillator& s) { s.formula = formula; });
  // Unchanged counts as success, since the World already holds this text. With any other result
  // the World kept its old formula, which replaces the typed one.
  if (applied != WorldAccessor::Applied::Done && applied != WorldAccessor::Applied::Unchanged) {
    editor::setSilently(*ui_->compositionLineEdit, QString::fromStdString(world_->detector.scintillator.formula));
    return;
  }
  showFormulaState(world_->detector.scintillator);
  // Only a valid formula refreshes the whole page; an invalid one updates just the colour.
  if (material::isValidFormula(formula)) updateUI(world_);
}

// A formula of the user's (the custom entry) says whether it parses, green or
// red; a catalogue entry's needs no word.
void ScintillatorWidget::showFormulaState(const Scintillator& record) {
  QString style;
  // For a catalogue entry the style stays empty, which also clears a colour left by an earlier
  // custom record.
  if (choice_.isCustom())
    style = material::isValidFormula(record.formula) ? material::kValidFormulaStyle : material::kInvalidFormulaStyle;
  ui_->compositionLineEdit->setStyleSheet(style);
}

void ScintillatorWidget::editRecord(const std::function<void(Scintillator&)>& write) {
  // The result can be ignored: updateUI reads the World again, whether the change was made or
  // refused.
  choice_.editRecord(write);
  updateUI(world_);
}

// The detector no longer is the catalogue assembly it was chosen as, once
// its thickness changed.
void ScintillatorWidget::setThickness(double micrometres) {
  const double metres = kMicrometres.stored(micrometres);
  WorldAccessor::change(*world_, [metres](World& w) {
    // Entering the thickness already stored must not cost the detector its name.
    if (w.detector.thickness == metres) return;
    w.detector.thickness = metres;
    w.detector.name.clear();
  });
  // Reads the World back, so a refused change shows the old thickness. The record is untouched, so
  // no other field needs filling.
  editor::setSilently(*ui_->thicknessSpinBox, shownThickness(*world_));
}

void ScintillatorWidget::selectScintillator(int index) { choice_.select(index); }

void ScintillatorWidget::saveScintillatorAs() { choice_.saveAs(); }

void ScintillatorWidget::deleteScintillator() { choice_.remove(); }

void ScintillatorWidget::changeEvent(QEvent* event) {
  // Only the form's own texts are set again here; the texts made with tr() in this class wait for
  // their next use.
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
