#pragma once
// The camera set-ups of the 3-D view's toolbar buttons. Any other value keeps
// the toolkit's default camera (looking down -Z with +Y up), so the type has a
// fixed underlying int that every value fits.

enum class PredefinedView : int {
  Isometric = 0,
  XY = 1,  // looking down -Z, +Y up
  XZ = 2,  // looking along +Y, +Z up
  YZ = 3,  // looking along -X, +Z up
};
