#pragma once
// The set-up's spectrum as the open project's owner computes it for the
// current World, off the window's thread: the pages and tabs that show it or
// check a run with it read it instead of computing it again.

#include <QString>

#include <functional>

class Spectrum;

struct SetupSpectrum {
  const Spectrum* spectrum = nullptr;  // null while it is computed, or when it cannot be
  QString error;                       // why it cannot, once that is known
  bool pending = false;                // being computed: it, or its error, follows
};
// Read when a view shows the World; empty where no owner computes it (the
// view then computes the spectrum itself).
using SetupSpectrumReader = std::function<SetupSpectrum()>;
