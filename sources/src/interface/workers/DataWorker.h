#pragma once
// The spectrum and the noise figures of a set-up, computed on a worker thread
// for the projection tab's displays (mean counts, noise, energy, flux). The
// noise model is made on the CPU.
//
// Emits dataLoaded, or error when the set-up cannot be computed, and
// finished last in every case; finished deletes the worker.

#include <QObject>
#include <QString>

#include "renderer/noise/Noise.h"
#include "renderer/spectrum/Spectrum.h"
#include "world/World.h"

class DataWorker : public QObject {
  Q_OBJECT

public:
  static constexpr bool endsWithError = false;
  static constexpr bool deletesItself = true;

  // Copies the World; throws std::invalid_argument for a null one.
  explicit DataWorker(const World* world, QObject* parent = nullptr);
  ~DataWorker() override;

signals:
  void error(QString message);
  // The spectrum travels as a copy; the noise model is handed over to the receiver.
  void dataLoaded(Spectrum spectrum, NoisePtr noise);
  void finished();

public slots:
  void start();

private:
  World world_;
  NoisePtr noise_;
  Spectrum spectrum_;
};
