/*
 * Takes a World's thread and GPU settings from the user's store and derives values from its other
 * fields: effective pixel sizes, reconstruction volume, object count and scatter blur. The getters
 * compute afresh on each call, whereas updateAutoGeomConfig writes its results into the volume
 * fields, so it has to run again after the distances, detector or image size change. The setters
 * change this World at once and touch the store only when asked to save.
 */
#include "World.h"

#include "common/core/ApplicationConstants.h"
#include "common/core/Log.h"
#include "common/core/ThreadCount.h"

#include <QSettings>
#include <QStringList>

#include <omp.h>

#include <algorithm>

namespace {

// The store shared by both programs: organisation Kelvara, application Pelorix.
std::unique_ptr<QSettings> userSettings() {
  return std::make_unique<QSettings>(QString::fromStdString(ORGANIZATION_NAME),
                                     QString::fromStdString(APPLICATION_NAME));
}

// A thread count beyond what the machine runs (a typing slip in the settings,
// a hand-edited store) is lowered to the most it runs, with a warning.
int boundedThreadCount(int n, const char* from) {
  // Only the upper end is bounded here: 0 and negative counts pass through, so -1 keeps its
  // meaning until getNcpu resolves it.
  if (n <= maxThreadCount()) return n;
  KVR_LOG(warning) << from << ": " << n << " threads are more than this machine runs; " << maxThreadCount()
                   << " are used";
  return maxThreadCount();
}

}  // namespace

World::World() {
  const auto settings = userSettings();
  Ncpu = settings->contains("Ncpu") ? boundedThreadCount(settings->value("Ncpu").toInt(), "Setting Ncpu")
                                    : omp_get_max_threads();
  if (settings->contains("GPUids")) {
    GPUids.clear();
    // setGPUids ends every id with a space, so ids 0 and 2 are stored as "0 2 "; skipping empty
    // parts drops the piece after the last space.
    const QStringList pieces = settings->value("GPUids").toString().split(' ', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) GPUids.push_back(piece.toInt(nullptr, 10));
  }
}

int World::getNcpu() const {
  const int n = (Ncpu == -1) ? omp_get_max_threads() : Ncpu;
  return std::clamp(n, 1, maxThreadCount());
}

void World::setNcpu(int n, bool save) {
  n = boundedThreadCount(n, "Thread count");
  Ncpu = n;
  if (save) userSettings()->setValue("Ncpu", n);
}

void World::setGPUids(std::vector<std::int32_t> ids, bool save) {
  GPUids = std::move(ids);
  if (save) {
    QString text;
    for (std::int32_t id : GPUids) text += QString::number(id) + QLatin1Char(' ');
    userSettings()->setValue("GPUids", text);
  }
}

double World::getPixelSizeX() const {
  const double p = detector.screen.pixelSize_X;
  // Through a lens the pixel shrinks by the magnification: 6.5 um at 10 gives 0.65 um. With direct
  // coupling the magnification is ignored.
  return detector.lens.directCoupling ? p : p / detector.lens.magnification;
}

double World::getPixelSizeY() const {
  const double p = detector.screen.pixelSize_Y;
  return detector.lens.directCoupling ? p : p / detector.lens.magnification;
}

double World::getPixelSizeAtRotationAxis() const { return d0 * getPixelSizeX() / (d0 + d1); }

void World::updateAutoGeomConfig() {
  if (!autoGeomConfig) return;
  // Scales the scintillator plane back to the rotation axis: d0 = d1 = 0.3 gives 0.5, so a voxel
  // is half an effective pixel wide.
  const double m = d0 / (d0 + d1);
  // x and y span the slice plane, so both follow the horizontal pixel size.
  voxelSize_x = voxelSize_y = static_cast<float>(getPixelSizeX() * m);
  voxelSize_z = static_cast<float>(getPixelSizeY() * m);
  volumeSize_x = volumeSize_y = width;
  volumeSize_z = height;
  volumePos_x = volumePos_y = volumePos_z = 0.0f;
  rotationAxis = 0.0f;
}

std::uint64_t World::getNbObjects() const {
  std::uint64_t count = 0;
  for (const SampleComponent& c : sampleComponents) count += 1 + c.sampleSubComponents.size();
  return count;
}

// The index is not checked, and the reference lasts only until the component vector reallocates or
// the component goes.
ObjectSample& World::getObjectSample(size_t component) { return sampleComponents[component].objectSample; }

const ObjectSample& World::getObjectSample(size_t component) const {
  return sampleComponents[component].objectSample;
}

ObjectSample& World::getSubObjectSample(size_t component, size_t subComponent) {
  return sampleComponents[component].sampleSubComponents[subComponent].objectSample;
}

const ObjectSample& World::getSubObjectSample(size_t component, size_t subComponent) const {
  return sampleComponents[component].sampleSubComponents[subComponent].objectSample;
}

// Compares top-level components only; a sub-component's name is not found.
bool World::hasComponent(const std::string& name) const {
  return std::any_of(sampleComponents.begin(), sampleComponents.end(),
                     [&](const SampleComponent& c) { return c.name == name; });
}

double World::getScatterBlur() const { return autoScatterBlur ? automaticScatterBlur() : scatterBlur; }

double World::automaticScatterBlur() const {
  // A FWHM from the scatter spread over the object-detector distance.
  return d1 * 1.533 / 2.355 * 0.5;
}
