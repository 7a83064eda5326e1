#pragma once
// Widths measured in pixels of a 96 dpi screen are multiplied by this factor.

#include <optional>

// The primary screen's logical horizontal density in dots per inch over 96;
// 1.0 without a screen (no GUI application).
float screenScaleFactor();

// Pins the factor, or gives it back to the screen with std::nullopt. Tests use
// it: the offscreen platform and an X server report different densities.
void overrideScreenScaleFactor(std::optional<float> factor);
