#include "interface/shell/AdvancedSettingsDialog.h"

#include "common/core/Log.h"
#include "interface/bus/WorldAccessor.h"
#include "interface/shell/GpuCheck.h"
#include "interface/shell/ShellSettings.h"
#include "interface/worldWidget/EditorPage.h"
#include "world/World.h"

#include <QCheckBox>
#include <QPushButton>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kIntegerDisplay = 5;

// "<name> - <whole GiB> GB".
QString gpuBoxText(const kvr::DeviceProperties& device) {
  return QString::fromStdString(device.name) + " - " + QString::number(device.totalMemory >> 30) + " GB";
}

// The World's list with the device added (once) or every occurrence removed.
std::vector<std::int32_t> withGpu(std::vector<std::int32_t> ids, std::int32_t index, bool selected) {
  const auto found = std::find(ids.begin(), ids.end(), index);
  if (selected && found == ids.end()) ids.push_back(index);
  if (!selected) ids.erase(std::remove(ids.begin(), ids.end(), index), ids.end());
  return ids;
}

}  // namespace

AdvancedSettingsDialog::AdvancedSettingsDialog(World* world, QWidget* parent) : QDialog(parent) {
  ui.setupUi(this);
  setUpSwitches(world);
  setUpThreadCount(world);

  // Enter in a field must not close the dialog.
  QPushButton* close = ui.buttonBox->button(QDialogButtonBox::Close);
  close->setAutoDefault(false);
  close->setDefault(false);
  connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  addGpuBoxes(world);
}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

int AdvancedSettingsDialog::physicalCoreCount() {
  // Boost answers 0 where the machine does not tell.
  const unsigned physical = boost::thread::physical_concurrency();
  const unsigned cores = physical != 0 ? physical : boost::thread::hardware_concurrency();
  return std::max(1, static_cast<int>(cores));
}

void AdvancedSettingsDialog::setUpSwitches(const World* world) {
  const auto projectionSwitch = [this, world](QCheckBox* box, bool World::*field) {
    box->setChecked(world->*field);
    editor::bindCheckBox(this, box, world, [field](World& w) -> bool& { return w.*field; });
  };
  projectionSwitch(ui.disableNoiseCheckBox, &World::disableNoise);

  // Only how the images are saved: nothing stored becomes stale, but the
  // project file holds it.
  ui.checkBoxIndividualComponents->setChecked(world->saveImageComponentsSeparately);
  connect(ui.checkBoxIndividualComponents, &QCheckBox::clicked, this, [world](bool checked) {
    WorldAccessor::change(*world, [checked](World& w) { w.saveImageComponentsSeparately = checked; });
  });

  ui.disablePhaseSimLabel->show();
  ui.disablePhaseSimCheckBox->show();
  projectionSwitch(ui.disablePhaseSimCheckBox, &World::disablePhaseSim);

  ui.label->hide();
  ui.highlightCheckBox->hide();
  ui.highlightCheckBox->setChecked(shellSettings().value("highlightSaturation", false).toBool());
  connect(ui.highlightCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
    shellSettings().setValue("highlightSaturation", checked);
    KVR_LOG(info) << "highlightSaturation setting changed to " << (checked ? 1 : 0);
    emit onHighlightSaturationChanged(checked);
  });

  ui.copyMeshesWithProjectDataCheckBox->setChecked(shellSettings().value("copyMeshesWithProjectData", true).toBool());
  connect(ui.copyMeshesWithProjectDataCheckBox, &QCheckBox::clicked, this, [](bool checked) {
    shellSettings().setValue("copyMeshesWithProjectData", checked);
    KVR_LOG(info) << "CopyMeshesWithProjectData setting changed to " << (checked ? 1 : 0);
  });
}

void AdvancedSettingsDialog::setUpThreadCount(World* world) {
  SpinBox* count = ui.nbCPUSpinBox;
  count->setDisplayMode(kIntegerDisplay);
  count->setMinimum(1);
  count->setMaximum(physicalCoreCount());
  // A stored count above the cores shows the cores; the World keeps its own
  // count until the user changes it.
  count->setValue(world->getNcpu(), false);
  const auto apply = [world](double value) { world->setNcpu(editor::storedValue<int>(value), true); };
  connect(count, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, apply);
  connect(ui.autoNbCPUPushButton, &QPushButton::clicked, this, [count, apply] {
    // The field may already show the cores while the World holds more (a
    // clamped count, or -1 for every logical thread): the spin box then
    // sends nothing, and the World must still take the cores.
    const int cores = physicalCoreCount();
    if (count->value() == cores)
      apply(cores);
    else
      count->setValue(cores, true);
  });
}

void AdvancedSettingsDialog::addGpuBoxes(World* world) {
  const std::vector<std::int32_t> selected = world->getGPUids();
  for (const kvr::DeviceProperties& device : gpucheck::deviceLister()()) {
    auto* box = new QCheckBox(gpuBoxText(device), this);
    const std::int32_t index = device.id;
    box->setChecked(std::find(selected.begin(), selected.end(), index) != selected.end());
    ui.GPULayout->addWidget(box);
    // Saved even when nothing changed, so that the choice counts as made.
    connect(box, &QCheckBox::stateChanged, this, [world, index](int state) {
      world->setGPUids(withGpu(world->getGPUids(), index, state != Qt::Unchecked), true);
    });
  }
}
