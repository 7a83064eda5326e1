#pragma once
// The set-up's spectrum as the open project's owner computed it for the
// current World, which the source page shows instead of computing it again.

#include <QString>

#include <functional>

class Spectrum;

struct SetupSpectrum {
  const Spectrum* spectrum = nullptr;  // null when it cannot be computed
  QString error;                       // why, when it cannot
};
// Read when the page shows the World; empty where no owner computes it (the
// page then computes the spectrum itself).
using SetupSpectrumReader = std::function<SetupSpectrum()>;
