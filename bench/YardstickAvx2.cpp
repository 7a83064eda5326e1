// Builds the shared BackprojectionYardstick.inc source with YARDSTICK set to yardstickAvx2.
#define YARDSTICK yardstickAvx2
#include "BackprojectionYardstick.inc"
