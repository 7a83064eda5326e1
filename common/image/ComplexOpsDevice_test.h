#pragma once
// Runs the four float2 sample operators on the current device: for every i,
// a[i] + b[i], a[i] - b[i], a[i] * b[i], a[i] / b[i], in that order.

#include "ComplexOps.h"

#include <vector>

std::vector<kiss_fft_cpx> sampleOperatorsOnDevice(const std::vector<kiss_fft_cpx>& a,
                                                  const std::vector<kiss_fft_cpx>& b);
