// Builds the shared BackprojectionYardstick.inc source with YARDSTICK set to
// yardstickAvx2NoGather.
#define YARDSTICK yardstickAvx2NoGather
#include "BackprojectionYardstick.inc"
