#include "interface/worldWidget/MonteCarloWidget.h"

#include <QEvent>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/EditorPage.h"
#include "ui_MonteCarloForm.h"
#include "world/World.h"
#include "common/core/UserMessage.h"

namespace {

constexpr double kMostPhotons = 1e12;
constexpr double kMostDrawnPhotons = 10000;
constexpr double kMostScatters = 1000;
constexpr double kLargestSeed = 4294967295.0;
constexpr double kLargestLength = std::numeric_limits<double>::max();
constexpr double kSmallestScaling = std::numeric_limits<float>::min();
constexpr double kLargestScaling = std::numeric_limits<float>::max();
const char* const kWarningStyle = "QLabel { color: rgb(255, 170, 0); }";

}  // namespace

MonteCarloWidget::MonteCarloWidget(const World* world, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MonteCarloForm>()), world_(world) {
  ui_->setupUi(this);
  rangeWarning_ = new QLabel(this);
  rangeWarning_->setObjectName("rangeWarningLabel");
  rangeWarning_->setWordWrap(true);
  rangeWarning_->setStyleSheet(kWarningStyle);
  ui_->verticalLayout->insertWidget(1, rangeWarning_);
  connectControls();
  updateUI();
}

MonteCarloWidget::~MonteCarloWidget() = default;

// Each field gets its range and look before its connection, so that setting
// them up sends nothing the page would handle.
void MonteCarloWidget::connectControls() {
  using editor::FieldSetUp;
  connect(ui_->enableScatterSimulationCheckBox, &QCheckBox::clicked, this, &MonteCarloWidget::enableScatter);

  editor::setUp(*ui_->NparticlesSpinBox, FieldSetUp{spinbox::kPositiveIntegerOrScientific, {}, 1, kMostPhotons, 2, true});
  // The automatic scaling follows the photon count on the page.
  editor::onEdited(ui_->NparticlesSpinBox, this, [this](double v) {
    const auto photons = editor::storedValue<std::int64_t>(v);
    changeScatter([photons](World& w) { w.Nparticles = photons; });
  });

  editor::setUp(*ui_->angularSubsamplingSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 1, subsamplingMaximum()});
  editor::onEdited(ui_->angularSubsamplingSpinBox, this, &MonteCarloWidget::editSubsampling);

  editor::setUp(*ui_->NpreviewParticlesSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 1, kMostDrawnPhotons, 2});
  editor::onEdited(ui_->NpreviewParticlesSpinBox, this, [this](double v) {
    const auto drawn = editor::storedValue<std::int64_t>(v);
    changeScatter([drawn](World& w) { w.NdrawnPhotons = drawn; });
  });

  editor::setUp(*ui_->seedSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 0, kLargestSeed, 2});
  editor::onEdited(ui_->seedSpinBox, this, [this](double v) {
    const auto seed = static_cast<std::uint32_t>(editor::storedValue<std::int64_t>(v) & 0xFFFFFFFF);
    changeScatter([seed](World& w) { w.seed = seed; });
  });

  editor::setUp(*ui_->scatterBlurSpinBox, FieldSetUp{spinbox::kPrefixWithCenti, "m", 0, kLargestLength, 2, true});
  editor::onEdited(ui_->scatterBlurSpinBox, this,
                   [this](double v) { changeScatter([v](World& w) { w.scatterBlur = v; }); });
  connect(ui_->autoScatterBlurCheckBox, &QCheckBox::clicked, this, &MonteCarloWidget::tickAutoBlur);

  editor::setUp(*ui_->scatterScalingSpinBox,
                FieldSetUp{spinbox::kShorter, {}, kSmallestScaling, kLargestScaling, 2, true});
  editor::onEdited(ui_->scatterScalingSpinBox, this, &MonteCarloWidget::editScaling);
  connect(ui_->autoScatterScalingCheckBox, &QCheckBox::clicked, this, &MonteCarloWidget::tickAutoScaling);

  editor::setUp(*ui_->maxScattersSpinBox, FieldSetUp{spinbox::kInteger, {}, -1, kMostScatters, 2});
  editor::onEdited(ui_->maxScattersSpinBox, this, [this](double v) {
    const auto scatters = editor::storedValue<std::int32_t>(v);
    changeScatter([scatters](World& w) { w.maxScatter = scatters; });
  });

  connect(ui_->runSimulationButton, &QPushButton::clicked, this,
          [] { WorldAccessor::notifyRunMonteCarlo(false, false); });
  // New tracks replace the ones drawn before.
  connect(ui_->runPreviewButton, &QPushButton::clicked, this, [] {
    WorldAccessor::notifyClearMonteCarloPreview();
    WorldAccessor::notifyRunMonteCarlo(true, false);
  });
  connect(ui_->clearPhotonsButton, &QPushButton::clicked, this, [] { WorldAccessor::notifyClearMonteCarloPreview(); });
  connect(ui_->savePhaseSpaceCheckBox, &QCheckBox::clicked, this,
          [this](bool checked) { changeScatter([checked](World& w) { w.savePhaseSpace = checked; }); });
}

double MonteCarloWidget::subsamplingMaximum() const { return std::max(1, world_->n / 10); }

void MonteCarloWidget::updateUI() {
  QStringList outside;
  // Every field shows what the run will use. A stored value outside the
  // field's range (a project written elsewhere, fewer projections since) is
  // shown as it is, with a warning, never clamped: the run takes it as stored
  // (SpinBox::showStored); what the user types stays within the range.
  const auto show = [&outside](SpinBox& field, double value, double minimum, double maximum, const QString& name) {
    field.setMinimum(minimum, false);
    field.setMaximum(maximum, false);
    editor::setSilently(field, value);
    if (field.holdsOutsideValue())
      outside << tr("%1 %2 lies outside %3 to %4; the run uses it as it is.")
                     .arg(name, field.textFromValue(value), field.textFromValue(minimum), field.textFromValue(maximum));
  };
  editor::setSilently(*ui_->enableScatterSimulationCheckBox, world_->scatterSimulationEnabled);
  show(*ui_->NparticlesSpinBox, static_cast<double>(world_->Nparticles), 1, kMostPhotons, tr("Number of photons"));
  // The field offers steps up to a tenth of the projections, but the run
  // takes any step of at least 1 (every step-th projection and the last
  // one): a larger step, such as the default 10 beside a few projections,
  // widens the field and is no fault to warn of.
  const double subsampling = world_->angularSubsampling;
  show(*ui_->angularSubsamplingSpinBox, subsampling, 1, std::max(subsamplingMaximum(), subsampling),
       tr("Angular subsampling"));
  show(*ui_->NpreviewParticlesSpinBox, static_cast<double>(world_->NdrawnPhotons), 1, kMostDrawnPhotons,
       tr("Number of drawn photons"));
  editor::setSilently(*ui_->seedSpinBox, static_cast<double>(world_->seed));
  // With "Auto" the greyed fields show the computed values the run takes.
  ui_->scatterBlurSpinBox->setEnabled(!world_->autoScatterBlur);
  show(*ui_->scatterBlurSpinBox, world_->getScatterBlur(), 0, kLargestLength, tr("Scatter blurring"));
  editor::setSilently(*ui_->autoScatterBlurCheckBox, world_->autoScatterBlur);
  ui_->scatterScalingSpinBox->setEnabled(!world_->autoScaling);
  // A computed factor is no value of the user's kept outside the range: a 0
  // says the filtered beam brings no photon, and so no scatter. The range
  // follows the mode alone, whether the factor can be computed or not.
  const double lowestScaling = world_->autoScaling ? 0.0 : kSmallestScaling;
  try {
    const double scaling = world_->getMonteCarloScaling(-1);
    show(*ui_->scatterScalingSpinBox, scaling, lowestScaling, kLargestScaling, tr("Scatter scaling"));
    if (world_->autoScaling && scaling == 0.0)
      outside << tr("The automatic scatter scaling is 0: the filtered beam brings no photon to the detector, so "
                    "the run adds no scatter.");
  } catch (const std::exception& e) {
    ui_->scatterScalingSpinBox->setMinimum(lowestScaling, false);
    ui_->scatterScalingSpinBox->setMaximum(kLargestScaling, false);
    editor::setSilently(*ui_->scatterScalingSpinBox, world_->scaling);
    outside << tr("The automatic scatter scaling cannot be computed: %1").arg(QString::fromStdString(kvr::messageForUser(e.what())));
  }
  editor::setSilently(*ui_->autoScatterScalingCheckBox, world_->autoScaling);
  show(*ui_->maxScattersSpinBox, world_->maxScatter, -1, kMostScatters, tr("Max scatters"));
  // Set from the project file only.
  ui_->savePhaseSpaceCheckBox->hide();
  editor::setSilently(*ui_->savePhaseSpaceCheckBox, world_->savePhaseSpace);
  rangeWarning_->setText(outside.join("\n"));
  rangeWarning_->setVisible(!outside.isEmpty());
}

// The radiographs without scatter stay right whatever the scatter settings
// are: a change makes stale only the merged series and what was
// reconstructed from it (the World's change knows what the settings are).
void MonteCarloWidget::changeScatter(const std::function<void(World&)>& edit) {
  WorldAccessor::change(*world_, edit);
  updateUI();
}

void MonteCarloWidget::enableScatter(bool checked) {
  changeScatter([checked](World& w) { w.scatterSimulationEnabled = checked; });
}

void MonteCarloWidget::editSubsampling(double value) {
  const auto subsampling = editor::storedValue<std::int32_t>(value);
  changeScatter([subsampling](World& w) { w.angularSubsampling = subsampling; });
}

// Ticked or unticked, the World takes the automatic value: ticked the run
// computes it, unticked the user edits from there.
void MonteCarloWidget::tickAutoBlur(bool checked) {
  changeScatter([checked](World& w) {
    w.scatterBlur = w.automaticScatterBlur();
    w.autoScatterBlur = checked;
  });
}

void MonteCarloWidget::editScaling(double value) {
  changeScatter([value](World& w) { w.scaling = value; });
}

// The stored factor stays where the automatic one cannot be computed; the
// page says why.
void MonteCarloWidget::tickAutoScaling(bool checked) {
  double scaling = world_->scaling;
  try {
    scaling = world_->automaticMonteCarloScaling(-1);
  } catch (const std::exception& e) {
    KVR_LOG(warning) << "Scatter scaling: " << kvr::messageForUser(e.what());
  }
  changeScatter([checked, scaling](World& w) {
    w.scaling = scaling;
    w.autoScaling = checked;
  });
}

void MonteCarloWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
