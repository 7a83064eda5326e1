#include "interface/worldWidget/MonteCarloWidget.h"

#include <QEvent>

#include <cstdint>
#include <limits>

#include "interface/bus/WorldAccessor.h"
#include "interface/widgets/SpinBox.h"
#include "interface/widgets/SpinBoxText.h"
#include "interface/worldWidget/EditorPage.h"
#include "ui_MonteCarloForm.h"
#include "world/World.h"

namespace {

constexpr double kMostPhotons = 1e12;
constexpr double kMostDrawnPhotons = 10000;
constexpr double kMostScatters = 1000;
constexpr double kLargestSeed = 4294967295.0;

}  // namespace

MonteCarloWidget::MonteCarloWidget(World* world, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::MonteCarloForm>()), world_(world) {
  ui_->setupUi(this);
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
  editor::onEdited(ui_->NparticlesSpinBox, this, [this](double v) {
    world_->Nparticles = editor::storedValue<std::int64_t>(v);
    WorldAccessor::notifyMCSParamsModified();
  });

  // Fewer than ten projections leave a maximum below the minimum: the field cannot change.
  editor::setUp(*ui_->angularSubsamplingSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 1, double(world_->n / 10)});
  editor::onEdited(ui_->angularSubsamplingSpinBox, this, &MonteCarloWidget::editSubsampling);

  editor::setUp(*ui_->NpreviewParticlesSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 1, kMostDrawnPhotons, 2});
  editor::onEdited(ui_->NpreviewParticlesSpinBox, this, [this](double v) {
    world_->NdrawnPhotons = editor::storedValue<std::int64_t>(v);
    WorldAccessor::notifyMCSParamsModified();
  });

  editor::setUp(*ui_->seedSpinBox, FieldSetUp{spinbox::kPositiveInteger, {}, 0, kLargestSeed, 2});
  editor::onEdited(ui_->seedSpinBox, this, [this](double v) {
    world_->seed = static_cast<std::uint32_t>(editor::storedValue<std::int64_t>(v) & 0xFFFFFFFF);
    WorldAccessor::notifyMCSParamsModified();
  });

  editor::setUp(*ui_->scatterBlurSpinBox, FieldSetUp{spinbox::kPrefixWithCenti, "m", 0, std::numeric_limits<double>::max(), 2, true});
  editor::onEdited(ui_->scatterBlurSpinBox, this, [this](double v) {
    world_->scatterBlur = v;
    WorldAccessor::notifyMCSParamsModified();
  });
  connect(ui_->autoScatterBlurCheckBox, &QCheckBox::clicked, this, &MonteCarloWidget::tickAutoBlur);

  editor::setUp(*ui_->scatterScalingSpinBox,
                FieldSetUp{spinbox::kShorter, {}, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 2, true});
  editor::onEdited(ui_->scatterScalingSpinBox, this, &MonteCarloWidget::editScaling);
  connect(ui_->autoScatterScalingCheckBox, &QCheckBox::clicked, this, &MonteCarloWidget::tickAutoScaling);

  editor::setUp(*ui_->maxScattersSpinBox, FieldSetUp{spinbox::kInteger, {}, -1, kMostScatters, 2});
  editor::onEdited(ui_->maxScattersSpinBox, this, [this](double v) {
    world_->maxScatter = editor::storedValue<std::int32_t>(v);
    WorldAccessor::notifyMCSParamsModified();
  });

  connect(ui_->runSimulationButton, &QPushButton::clicked, this,
          [] { WorldAccessor::notifyRunMonteCarlo(false, false); });
  // New tracks replace the ones drawn before.
  connect(ui_->runPreviewButton, &QPushButton::clicked, this, [] {
    WorldAccessor::notifyClearMonteCarloPreview();
    WorldAccessor::notifyRunMonteCarlo(true, false);
  });
  connect(ui_->clearPhotonsButton, &QPushButton::clicked, this, [] { WorldAccessor::notifyClearMonteCarloPreview(); });
  connect(ui_->savePhaseSpaceCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
    world_->savePhaseSpace = checked;
    WorldAccessor::notifyMCSParamsModified();
  });
}

void MonteCarloWidget::updateUI() {
  editor::setSilently(*ui_->enableScatterSimulationCheckBox, world_->scatterSimulationEnabled);
  editor::setSilently(*ui_->NparticlesSpinBox, static_cast<double>(world_->Nparticles));
  editor::setSilently(*ui_->angularSubsamplingSpinBox, world_->angularSubsampling);
  editor::setSilently(*ui_->NpreviewParticlesSpinBox, static_cast<double>(world_->NdrawnPhotons));
  editor::setSilently(*ui_->seedSpinBox, static_cast<double>(world_->seed));
  ui_->scatterBlurSpinBox->setEnabled(!world_->autoScatterBlur);
  editor::setSilently(*ui_->scatterBlurSpinBox, world_->scatterBlur);
  editor::setSilently(*ui_->autoScatterBlurCheckBox, world_->autoScatterBlur);
  ui_->scatterScalingSpinBox->setEnabled(!world_->autoScaling);
  editor::setSilently(*ui_->scatterScalingSpinBox, world_->scaling);
  editor::setSilently(*ui_->autoScatterScalingCheckBox, world_->autoScaling);
  editor::setSilently(*ui_->maxScattersSpinBox, world_->maxScatter);
  // Set from the project file only.
  ui_->savePhaseSpaceCheckBox->hide();
  editor::setSilently(*ui_->savePhaseSpaceCheckBox, world_->savePhaseSpace);
}

void MonteCarloWidget::enableScatter(bool checked) {
  if (!WorldAccessor::confirmProjectionsDeletion(*world_)) {
    editor::setSilently(*ui_->enableScatterSimulationCheckBox, world_->scatterSimulationEnabled);
    return;
  }
  world_->scatterSimulationEnabled = checked;
  WorldAccessor::notifyOtherParamsModified();
}

void MonteCarloWidget::editSubsampling(double value) {
  if (!WorldAccessor::confirmProjectionsDeletion(*world_)) {
    editor::setSilently(*ui_->angularSubsamplingSpinBox, world_->angularSubsampling);
    return;
  }
  world_->angularSubsampling = editor::storedValue<std::int32_t>(value);
  WorldAccessor::notifyOtherParamsModified();
}

void MonteCarloWidget::tickAutoBlur(bool checked) {
  world_->autoScatterBlur = checked;
  if (checked) {
    world_->scatterBlur = world_->getScatterBlur();
    editor::setSilently(*ui_->scatterBlurSpinBox, world_->scatterBlur);
  }
  ui_->scatterBlurSpinBox->setEnabled(!checked);
  WorldAccessor::notifyMCSParamsModified();
}

void MonteCarloWidget::editScaling(double value) {
  world_->scaling = value;
  if (world_->autoScaling) {
    world_->scaling = world_->getMonteCarloScaling(-1);
    editor::setSilently(*ui_->scatterScalingSpinBox, world_->scaling);
  }
  WorldAccessor::notifyMCSParamsModified();
}

void MonteCarloWidget::tickAutoScaling(bool checked) {
  world_->autoScaling = checked;
  if (checked) {
    world_->scaling = world_->getMonteCarloScaling(-1);
    editor::setSilently(*ui_->scatterScalingSpinBox, world_->scaling);
  }
  ui_->scatterScalingSpinBox->setEnabled(!checked);
  WorldAccessor::notifyMCSParamsModified();
}

void MonteCarloWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_->retranslateUi(this);
  QWidget::changeEvent(event);
}
