/*
 * Computes the spectrum first, since the noise model is made from it, and keeps both as members.
 * Whatever either step throws becomes one text, both logged and emitted.
 */
#include "interface/workers/DataWorker.h"

#include "common/core/Log.h"
#include "runs/SetupFigures.h"

#include <exception>
#include <memory>
#include <stdexcept>

namespace {

// Called in the initialiser of world_, so a null pointer is refused before the copy would
// dereference it; a check in the constructor's body would come too late.
const World& checked(const World* world) {
  if (!world) throw std::invalid_argument("DataWorker: no World given");
  return *world;
}

}  // namespace

DataWorker::DataWorker(const World* world, QObject* parent)
    : QObject(parent), world_(checked(world)), noise_(std::make_shared<Noise>()) {}

DataWorker::~DataWorker() = default;

void DataWorker::start() {
  try {
    spectrum_ = runs::setupSpectrum(world_);
    noise_ = runs::setupNoise(world_, spectrum_);
    emit dataLoaded(spectrum_, noise_);
  } catch (const std::exception& e) {
    const QString text = tr("Error while computing the simulation informations.\nException: \n") + QString::fromUtf8(e.what());
    KVR_LOG(warning) << text.toStdString();
    emit error(text);
  } catch (...) {
    const QString text = tr("Error while computing the simulation informations.\nException: Unknown");
    KVR_LOG(warning) << text.toStdString();
    emit error(text);
  }
  emit finished();
}
