/*
 * Edits the detector's blur model through a form whose state is a view of the World, not a store
 * of its own. Choosing a model, editing the width and picking a file each build an edit for
 * changeMtf, which tries it on a copy, offers the result to WorldAccessor::change and then redraws
 * through updateUI. Because the redraw reads the World, a refused or failed edit puts the old
 * values back in the fields. The form has to be set up and the list filled before the first
 * updateUI, which selects an entry by model number.
 */
#include "interface/worldWidget/PSFWidget.h"

#include <QEvent>
#include <QIcon>

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "common/core/Errors.h"
#include "common/core/RegularFile.h"
#include "common/core/UserMessage.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/DialogSeam.h"
#include "interface/widgets/SpinBox.h"
#include "ui_PSFForm.h"
#include "world/World.h"

namespace {

constexpr double kMaximumFwhm = 200;  // pixels
constexpr double kFwhmStep = 0.1;
// Frame and inner margins of a line edit around its text.
constexpr int kLineEditPadding = 24;

bool isAnalytic(int model) { return model == MTF::Gaussian || model == MTF::Lorentzian; }

}  // namespace

PSFWidget::PSFWidget(const World* world, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::PSFForm>()), world_(world) {
  ui_->setupUi(this);
  // Measures the placeholder that setupUi has just put into the field, so it cannot come earlier.
  fitFileField();
  // The entries' positions are the model numbers.
  for (const QString& name : {tr("None"), tr("Gaussian PSF"), tr("Lorentzian/Cauchy MTF"), tr("Empirical MTF")})
    ui_->modelComboBox->addItem(QIcon(), name);
  connect(ui_->modelComboBox, QOverload<int>::of(&QComboBox::activated), this, &PSFWidget::selectModel);

  SpinBox& fwhm = *ui_->fwhmSpinBox;
  fwhm.setUnit("pixels");
  fwhm.setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
  fwhm.setMinimum(0);
  fwhm.setMaximum(kMaximumFwhm);
  fwhm.setPrecision(1);
  fwhm.setDisplayMode(0);
  fwhm.setSingleStep(kFwhmStep);
  editor::onEdited(&fwhm, this, &PSFWidget::editFwhm);

  connect(ui_->browseButton, &QPushButton::clicked, this, &PSFWidget::loadEmpiricalMtf);
  updateUI(*world_);
}

PSFWidget::~PSFWidget() = default;

void PSFWidget::updateUI(const World& world) {
  const MTF& mtf = world.detector.mtf;
  // Checked before the first widget is touched: a page already built keeps what it showed when
  // this throws.
  if (mtf.model < MTF::None || mtf.model > MTF::DataFile) KVR_THROW(std::runtime_error, "Unsupported PSF model type");
  editor::setSilently(*ui_->modelComboBox, mtf.model);
  const bool analytic = isAnalytic(mtf.model);
  const bool empirical = mtf.model == MTF::DataFile;
  ui_->fwhmLabel->setVisible(analytic);
  ui_->fwhmSpinBox->setVisible(analytic);
  ui_->empiricalPSFFilePathLineEdit->setVisible(empirical);
  ui_->browseButton->setVisible(empirical);
  // A model without its width parameter shows no width.
  if (analytic) editor::setSilently(*ui_->fwhmSpinBox, mtf.param.empty() ? 0.0 : mtf.param[0]);
  if (empirical) editor::setSilently(*ui_->empiricalPSFFilePathLineEdit, mtf.filename);
}

void PSFWidget::selectModel(int index) {
  // The box keeps its last value while hidden, so a width of 2 survives a detour over None and
  // becomes the parameter of the next Gaussian.
  const double fwhm = ui_->fwhmSpinBox->value();
  if (index != world_->detector.mtf.model) changeMtf([index, fwhm](MTF& mtf) { mtf.setModel(index, {fwhm}); });
  updateUI(*world_);
}

void PSFWidget::editFwhm(double pixels) { changeMtf([pixels](MTF& mtf) { mtf.setParameters({pixels}); }); }

void PSFWidget::loadEmpiricalMtf() {
  const QString path = dialogs::getOpenFileName(this, tr("Open MTF File"), QString(), tr("CSV (*.csv)"));
  if (path.isEmpty()) return;
  // A named pipe picked in the dialog must not hold the window in its open.
  const int fd = kvr::openRegularFile(path.toStdString());
  // The descriptor merely proves that the file opens; the load below goes by the path.
  if (fd >= 0) ::close(fd);
  if (fd < 0) {
    dialogs::MessageBoxRequest box;
    box.icon = QMessageBox::Warning;
    box.text = tr("Couldn't open file.");
    dialogs::messageBox(box);
    return;
  }
  changeMtf([&path](MTF& mtf) {
    // loadFile takes no argument, so the name must be set first. Both touch the copy, and a
    // failing load drops the new name too.
    mtf.filename = path;
    mtf.loadFile();
  });
}

bool PSFWidget::changeMtf(const std::function<void(MTF&)>& edit) {
  MTF mtf = world_->detector.mtf;
  QString error;
  try {
    // The edit runs before the World is approached, so one that throws never gets as far as
    // WorldAccessor::change.
    edit(mtf);
  } catch (const std::exception& e) {
    error = tr("The MTF was not changed: ") + QString::fromStdString(kvr::messageForUser(e.what()));
  } catch (...) {
    error = tr("Unknown exception.");
  }
  if (!error.isEmpty()) {
    dialogs::critical(nullptr, tr("Error"), error);
    updateUI(*world_);
    return false;
  }
  const WorldAccessor::Applied applied = WorldAccessor::change(*world_, [&mtf](World& w) {
    // Leaving here for an equal MTF also keeps the catalogue name.
    if (w.detector.mtf == mtf) return;
    w.detector.mtf = mtf;
    // The detector no longer is the catalogue assembly it was chosen as.
    w.detector.name.clear();
  });
  updateUI(*world_);
  return applied == WorldAccessor::Applied::Done || applied == WorldAccessor::Applied::Unchanged;
}

// The file field stands in the label column, which is only as wide as its
// widest entry: without this its message would be cut.
void PSFWidget::fitFileField() {
  QLineEdit& file = *ui_->empiricalPSFFilePathLineEdit;
  file.setMinimumWidth(file.fontMetrics().horizontalAdvance(file.placeholderText()) + kLineEditPadding);
}

void PSFWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    // Retranslating comes first, since fitFileField measures the placeholder in the new language.
    ui_->retranslateUi(this);
    fitFileField();
  }
  QWidget::changeEvent(event);
}
