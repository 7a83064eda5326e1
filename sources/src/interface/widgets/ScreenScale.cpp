/*
 * Gives the scale from the pinned value if there is one, else from the primary screen, read afresh
 * at each call.
 */
#include "interface/widgets/ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

std::optional<float>& pinnedFactor() {
  static std::optional<float> factor;
  return factor;
}

}  // namespace

float screenScaleFactor() {
  if (pinnedFactor()) return *pinnedFactor();
  // The cast also fails for a null instance or a plain QCoreApplication, so no screen is asked for
  // without a GUI application.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1.0f;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 1.0f;
  // For example, 120 dots per inch give 1.25.
  return static_cast<float>(screen->logicalDotsPerInchX() / 96.0);
}

void overrideScreenScaleFactor(std::optional<float> factor) { pinnedFactor() = factor; }
