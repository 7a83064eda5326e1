/*
 * Shows the World's sensor record in a form and routes edits back through a CatalogueChoice, which
 * is handed the World, the custom record and the list box. One table pairs each spin box with a
 * Screen member, a unit and a range, and set-up, display and editing all loop over or refer to it.
 * An edit is converted to the stored unit, written by the choice, and followed by updateUI(),
 * which redraws the page from the World.
 */
#include "interface/worldWidget/CameraWidget.h"

#include <QEvent>

#include <limits>
#include <vector>

#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/widgets/WidgetHelpers.h"
#include "ui_CameraForm.h"
#include "world/World.h"

namespace {

// For a double, min() is the smallest positive normal number, not the most negative one, so as a
// lower bound it excludes zero.
constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr editor::ShownUnit kMicrometres{-6};
constexpr editor::ShownUnit kSameUnit{0};
constexpr double kPercent = 100;
constexpr double kSmallestSurface = 0.1;  // %

const QString kMicrometre = QString(QChar(0x00B5)) + "m";

// A positive figure: a zero pitch, gain or efficiency means nothing.
editor::FieldSetUp positive(const QString& unit) { return {spinbox::kShorter, unit, kSmallestNormal, kHighest, 2, true}; }
// Noise figures: the default sensor has none.
editor::FieldSetUp noise(const QString& unit) { return {spinbox::kShorter, unit, 0, kHighest, 2, true}; }

}  // namespace

// A field of the form and the Screen value it shows, in the field's unit.
struct CameraWidget::Field {
  // Pointers to members: they name a box and a value without an object, and are applied to this
  // page's form and to whichever Screen is at hand.
  SpinBox* Ui::CameraForm::*box;
  double Screen::*value;
  editor::ShownUnit unit;
  editor::FieldSetUp setUp;
};

// The table is static and never changed after it is built, so the references to its rows held by
// the edit handlers stay valid.
const std::vector<CameraWidget::Field>& CameraWidget::fields() {
  static const std::vector<Field> table = {
      {&Ui::CameraForm::pixelSizeXSpinBox, &Screen::pixelSize_X, kMicrometres, positive(kMicrometre)},
      {&Ui::CameraForm::pixelSizeYSpinBox, &Screen::pixelSize_Y, kMicrometres, positive(kMicrometre)},
      {&Ui::CameraForm::pixelEffectiveSurfaceSpinBox, &Screen::effectivePixelSurface, editor::kPercentOfOne,
       {spinbox::kFixed, "%", kSmallestSurface, kPercent, 1, false}},
      {&Ui::CameraForm::saturationSpinBox, &Screen::maxCount, kSameUnit, {spinbox::kPositiveInteger, "ADU", 0}},
      {&Ui::CameraForm::conversionSpinBox, &Screen::countsPerElectron, kSameUnit, positive("ADU/e-")},
      {&Ui::CameraForm::quantumEfficiencySpinBox, &Screen::quantumEfficiency, kSameUnit, positive("e-/optical photon")},
      {&Ui::CameraForm::readoutNoiseLineEdit, &Screen::readoutDeviation, kSameUnit, noise("e-")},
      {&Ui::CameraForm::darkOffsetSpinBox, &Screen::darkCountOffset, kSameUnit, noise("ADU")},
      {&Ui::CameraForm::darkCurrentSpinBox, &Screen::darkElectronPerSeconds, kSameUnit, noise("e-/s")},
  };
  return table;
}

// Member order matters: choice_ takes the combo box from ui_, so ui_ must be declared before it.
// The last callback lets the choice redraw the page.
CameraWidget::CameraWidget(const World* world, Screen* customRecord, QWidget* parent)
    : QWidget(parent),
      ui_(editor::builtForm<Ui::CameraForm>(this)),
      world_(world),
      custom_(customRecord),
      choice_({this, ui_->typeComboBox, world, customRecord, [](World& w) -> Screen& { return w.detector.screen; },
               &CameraWidget::texts, [](const Screen&) { return true; }, [this] { updateUI(*world_); }}) {
  choice_.fill();
  // The initial entry is no choice of the user's: connected only now.
  connect(ui_->typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CameraWidget::selectScreen);
  connect(ui_->saveButton, &QPushButton::clicked, this, &CameraWidget::saveScreenAs);
  connect(ui_->removeButton, &QPushButton::clicked, this, &CameraWidget::deleteScreen);
  setUpFields();
  updateUI(*world_);
}

// Defined here because unique_ptr needs the complete Ui::CameraForm to delete it, and the header
// only declares that class.
CameraWidget::~CameraWidget() = default;

editor::CatalogueChoice<Screen>::Texts CameraWidget::texts() {
  return {tr("<custom>"),
          tr("Error"),
          tr("Cannot find the camera named %1 in the database."),
          {tr("Choose name"), tr("Camera name:"), tr("Name used"),
           tr("The name %1 is already used. Please choose something else.")},
          tr("Saving failed"),
          tr("Failed to save the new camera: "),
          tr("Warning"),
          tr("Do you really want to delete the camera: "),
          tr("Couldn't remove camera: ")};
}

void CameraWidget::setUpFields() {
  ui_->pixelEffectiveSurfaceSpinBox->setSingleStep(1);
  for (const Field& field : fields()) {
    SpinBox& box = *(ui_.get()->*field.box);
    editor::setUp(box, field.setUp);
    // Set silently, so that showing the World's value is not taken for an edit and written back.
    editor::setSilently(box, field.unit.shown(world_->detector.screen.*field.value));
    editor::onEdited(&box, this, [this, &field](double shown) { editField(field, shown); });
  }
  // The one unit with a word in it, in the user's language (the table is built once).
  SpinBox& efficiency = *ui_->quantumEfficiencySpinBox;
  efficiency.setUnit(tr("e-/optical photon"));
  editor::setSilently(efficiency, world_->detector.screen.quantumEfficiency);
}

// Converts before writing: 6.5 typed as a pixel pitch in micrometres is stored as 6.5e-6 metres.
// The full refresh afterwards also brings the list entry and buttons in line with the edited
// record.
void CameraWidget::editField(const Field& field, double shown) {
  const double value = field.unit.stored(shown);
  choice_.editRecord([&field, value](Screen& screen) { screen.*field.value = value; });
  updateUI(*world_);
}

void CameraWidget::showFields(const Screen& screen) {
  for (const Field& field : fields()) editor::setSilently(*(ui_.get()->*field.box), field.unit.shown(screen.*field.value));
}

// The choice follows the World first, so that the buttons and fields are then shown for the
// current sensor.
void CameraWidget::updateUI(const World& world) {
  choice_.followWorld();
  const Screen& screen = world.detector.screen;
  ui_->typeComboBox->setToolTip(tr("Select a camera") + "\n" + tr("Current camera: ") +
                                shownName(screen.name));
  choice_.showButtons(*ui_->saveButton, *ui_->removeButton);
  showFields(screen);
}

void CameraWidget::selectScreen(int index) { choice_.select(index); }

void CameraWidget::saveScreenAs() { choice_.saveAs(); }

void CameraWidget::deleteScreen() { choice_.remove(); }

void CameraWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
