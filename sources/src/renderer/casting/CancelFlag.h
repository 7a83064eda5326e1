#pragma once
// The cancel request of the run that owns a computation, as the casting sees
// it. Casting reads it only now and then (every 1000 triangles), never per
// pixel.

#include "common/core/RunControl.h"

struct CancelFlag {
  const RunControl* control = nullptr;

  // False when no token was given.
  bool isSet() const { return control && control->isCancelled(); }
};
