#include "interface/worldWidget/LensWidget.h"

#include <QEvent>

#include <functional>
#include <limits>

#include "common/core/NumericUtils.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/widgets/WidgetHelpers.h"
#include "ui_LensForm.h"
#include "world/World.h"

namespace {

constexpr double kSmallestNormal = std::numeric_limits<double>::min();
constexpr double kHighest = std::numeric_limits<double>::max();
constexpr double kPercent = 100;

// Rows of the aperture list.
constexpr int kNumericalApertureRow = 0;
constexpr int kFnumberRow = 1;

// What the World's lens becomes when it is ticked as a flat panel.
const char* const kFlatPanelName = "DC";
constexpr double kFlatPanelAperture = 1.0;
constexpr double kFlatPanelTransmission = 0.4;

int apertureMode(const Lens& lens) { return lens.Fnumber != 0 ? kFnumberRow : kNumericalApertureRow; }
double shownAperture(const Lens& lens) { return lens.Fnumber != 0 ? lens.Fnumber : lens.numericalAperture; }
double shownTransmission(const Lens& lens) { return editor::kPercentOfOne.shown(lens.transmission); }
QString lengthText(double metres) { return toStringWithSIPrefix(metres, 3, false) + "m"; }

}  // namespace

LensWidget::LensWidget(const World* world, Lens* customRecord, std::optional<Lens>* replacedRecord, QWidget* parent)
    : QWidget(parent),
      ui_(editor::builtForm<Ui::LensForm>(this)),
      world_(world),
      custom_(customRecord),
      replaced_(replacedRecord),
      choice_({this, ui_->typeComboBox, world, customRecord, [](World& w) -> Lens& { return w.detector.lens; },
               &LensWidget::texts, [](const Lens& lens) { return !lens.directCoupling; },
               [this] { updateUI(*world_); }}) {
  choice_.fill();
  // The initial entry is no choice of the user's: connected only now.
  connect(ui_->typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LensWidget::selectLens);
  connect(ui_->saveButton, &QPushButton::clicked, this, &LensWidget::saveLensAs);
  connect(ui_->removeButton, &QPushButton::clicked, this, &LensWidget::deleteLens);
  editor::setSilently(*ui_->apertureComboBox, apertureMode(world_->detector.lens));
  connect(ui_->apertureComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &LensWidget::switchApertureMode);
  connect(ui_->DirectCouplingCheckBox, &QCheckBox::toggled, this, &LensWidget::switchFlatPanel);
  setUpFields();
  updateUI(*world_);
}

LensWidget::~LensWidget() {
  // A flat panel keeps the name row out of the page's layouts, so nothing
  // else deletes it.
  if (ui_->lensGroupLayout->indexOf(ui_->nameLayout) < 0) delete ui_->nameLayout;
}

editor::CatalogueChoice<Lens>::Texts LensWidget::texts() {
  return {tr("<custom>"),
          tr("Error"),
          tr("Cannot find the lens named %1 in the database."),
          {tr("Choose name"), tr("Lens name:"), tr("Name used"),
           tr("The name %1 is already used. Please choose something else.")},
          tr("Saving failed"),
          tr("Failed to save the new lens: "),
          tr("Warning"),
          tr("Do you really want to delete the lens: "),
          tr("Couldn't remove lens: ")};
}

void LensWidget::setUpFields() {
  const editor::FieldSetUp positive{spinbox::kShorter, {}, kSmallestNormal, kHighest, 2, true};
  editor::setUp(*ui_->apertureSpinBox, positive);
  editor::setUp(*ui_->magnificationSpinBox, positive);
  editor::setUp(*ui_->transmissionSpinBox, {spinbox::kShorter, "%", kSmallestNormal, kPercent, 1, true});
  const Lens& lens = world_->detector.lens;
  editor::setSilently(*ui_->apertureSpinBox, shownAperture(lens));
  editor::setSilently(*ui_->magnificationSpinBox, lens.magnification);
  editor::setSilently(*ui_->transmissionSpinBox, shownTransmission(lens));
  editor::onEdited(ui_->apertureSpinBox, this, [this](double value) {
    const bool fnumber = ui_->apertureComboBox->currentIndex() == kFnumberRow;
    editField([fnumber, value](Lens& lens) { fnumber ? lens.setFnumber(value) : lens.setNumericalAperture(value); });
  });
  editor::onEdited(ui_->magnificationSpinBox, this,
                   [this](double value) { editField([value](Lens& lens) { lens.magnification = value; }); });
  editor::onEdited(ui_->transmissionSpinBox, this, [this](double percent) {
    const double transmission = editor::kPercentOfOne.stored(percent);
    editField([transmission](Lens& lens) { lens.transmission = transmission; });
  });
}

void LensWidget::editField(const std::function<void(Lens&)>& write) {
  choice_.editRecord(write);
  updateUI(*world_);
}

// The lens the box replaces waits beside the custom record until the box is
// unticked; the page's records follow once the World took the change.
void LensWidget::switchFlatPanel(bool ticked) {
  const Lens current = world_->detector.lens;
  Lens next = current;
  if (ticked) {
    next.directCoupling = true;
    next.name = kFlatPanelName;
    next.numericalAperture = kFlatPanelAperture;
    // A stale F-number would show the flat panel's aperture as another lens's.
    next.Fnumber = 0;
    next.magnification = 1.0;
    next.transmission = kFlatPanelTransmission;
  } else {
    // A flat panel the page never ticked (a new project's) gives the custom lens.
    next = replaced_->value_or(*custom_);
  }
  if (WorldAccessor::change(*world_, [&next](World& w) { w.detector.lens = next; }) == WorldAccessor::Applied::Done) {
    if (ticked)
      *replaced_ = current;
    else
      replaced_->reset();
  }
  updateUI(*world_);
}

// Fnumber only says how the aperture is entered: a look, which changes no
// image and no name, yet is saved with the project.
void LensWidget::switchApertureMode(int row) {
  editField([row](Lens& lens) { lens.Fnumber = row == kFnumberRow ? lens.getFnumber() : 0.0; });
}

void LensWidget::updateUI(const World& world) {
  const Lens& lens = world.detector.lens;
  if (!lens.directCoupling) {
    choice_.followWorld();
    ui_->typeComboBox->setToolTip(tr("Select a lens") + "\n" + tr("Current lens: ") +
                                  shownName(lens.name));
    choice_.showButtons(*ui_->saveButton, *ui_->removeButton);
    editor::setSilently(*ui_->apertureComboBox, apertureMode(lens));
    editor::setSilently(*ui_->apertureSpinBox, shownAperture(lens));
    editor::setSilently(*ui_->magnificationSpinBox, lens.magnification);
  }
  editor::setSilently(*ui_->DirectCouplingCheckBox, lens.directCoupling);
  editor::setSilently(*ui_->transmissionSpinBox, shownTransmission(lens));
  showTransmissionLabel(lens);
  placeLensRows(lens.directCoupling);
  showPixelSizes(world);
}

void LensWidget::showTransmissionLabel(const Lens& lens) {
  ui_->transmissionLabel->setText(lens.directCoupling ? tr("Scintillator/Sensor coupling efficiency")
                                                      : tr("Optical transmission"));
}

// Hidden rows of a form still take their spacing: the rows a flat panel has
// no use for leave the layouts, and come back in their places for a lens.
void LensWidget::placeLensRows(bool flatPanel) {
  Ui::LensForm& ui = *ui_;
  const bool placed = ui.lensGroupLayout->indexOf(ui.nameLayout) >= 0;
  if (flatPanel == !placed) return;
  QWidget* const rowWidgets[] = {ui.typeLabel,        ui.typeComboBox,    ui.saveButton,         ui.removeButton,
                                 ui.apertureComboBox, ui.apertureSpinBox, ui.magnificationLabel, ui.magnificationSpinBox};
  if (flatPanel) {
    ui.lensGroupLayout->removeItem(ui.nameLayout);
    for (int row = 0; row < 2; ++row) {
      const QFormLayout::TakeRowResult taken = ui.lensFormLayout->takeRow(0);
      // The items only; the widgets stay the page's.
      delete taken.labelItem;
      delete taken.fieldItem;
    }
    for (QWidget* widget : rowWidgets) widget->hide();
    return;
  }
  ui.lensGroupLayout->insertLayout(1, ui.nameLayout);
  ui.lensFormLayout->insertRow(0, ui.apertureComboBox, ui.apertureSpinBox);
  ui.lensFormLayout->insertRow(1, ui.magnificationLabel, ui.magnificationSpinBox);
  for (QWidget* widget : rowWidgets) widget->show();
}

void LensWidget::showPixelSizes(const World& world) {
  const double scintillatorPlane = world.getPixelSizeX();
  ui_->pixelSizeScintillatorLineEdit->setText(lengthText(scintillatorPlane));
  ui_->pixelSizeObjectLineEdit->setText(lengthText(scintillatorPlane * world.d0 / (world.d0 + world.d1)));
}

void LensWidget::selectLens(int index) { choice_.select(index); }

void LensWidget::saveLensAs() { choice_.saveAs(); }

void LensWidget::deleteLens() { choice_.remove(); }

void LensWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    ui_->retranslateUi(this);
    // The form's own text of this label is a placeholder.
    showTransmissionLabel(world_->detector.lens);
  }
  QWidget::changeEvent(event);
}
