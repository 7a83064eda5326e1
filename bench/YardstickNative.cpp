// Builds the shared BackprojectionYardstick.inc source with YARDSTICK set to yardstickNative.
#define YARDSTICK yardstickNative
#include "BackprojectionYardstick.inc"
