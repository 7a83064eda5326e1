#pragma once
// How the window benchmarks wait: for the window shown with no project, and
// for the set-up's figures, which the document computes off the window's
// thread.

#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdint>

#include "EventLoopTurns.h"
#include "StallMeter.h"
#include "interface/document/ProjectDocument.h"
#include "interface/shell/MainWindow.h"

// The window shown at 1280 x 960 and left to settle; false, the benchmark
// told why, when it is never shown.
inline bool showSettledWindow(MainWindow& window, benchmark::State& state) {
  window.resize(1280, 960);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window, 10000)) {
    state.SkipWithError("the window was never shown");
    return false;
  }
  turnFor(500);
  return true;
}

// Until the set-up's figures are newer than `before` and afterMs more have
// passed: the longest gap the meter saw in milliseconds, or -1 when they
// never come within timeoutMs.
inline double longestUntilFigures(StallMeter& meter, const ProjectDocument& document, std::uint64_t before,
                                  int timeoutMs, int afterMs) {
  const bool ready = turnUntil([&] { return document.figuresNumber() > before && document.figures(); }, timeoutMs);
  turnFor(afterMs);
  return ready ? static_cast<double>(meter.longestNs()) / 1e6 : -1.0;
}
