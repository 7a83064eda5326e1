// The host twin of the image kernels: the same per-sample functions, one loop.

#include "ComplexOps.h"
#include "ImageBackend.h"

namespace kvr::detail {

namespace {

template <class F>
void forEachSample(const ElementJob& job, F value) {
  // Large images only: the renderer already spreads its images over threads.
#pragma omp parallel for if (job.n > (1 << 18))
  for (int i = 0; i < job.n; ++i) job.out[i] = value(i);
}

}  // namespace

void runOnHost(const ElementJob& job) {
  const kiss_fft_cpx* a = job.a;
  const kiss_fft_cpx* b = job.b;
  switch (job.op) {
    case ElementOp::fill: forEachSample(job, [&](int) { return job.value; }); break;
    case ElementOp::add: forEachSample(job, [&](int i) { return a[i] + b[i]; }); break;
    case ElementOp::subtract: forEachSample(job, [&](int i) { return a[i] - b[i]; }); break;
    case ElementOp::multiply: forEachSample(job, [&](int i) { return a[i] * b[i]; }); break;
    case ElementOp::divide: forEachSample(job, [&](int i) { return a[i] / b[i]; }); break;
    case ElementOp::timesFactors:
      forEachSample(job, [&](int i) { return complexTimesReal(a[i], job.factors[i]); });
      break;
    case ElementOp::addValue: forEachSample(job, [&](int i) { return job.value + a[i]; }); break;
    case ElementOp::timesValue: forEachSample(job, [&](int i) { return a[i] * job.value; }); break;
    case ElementOp::overScalar: forEachSample(job, [&](int i) { return complexOverReal(a[i], job.scalar); }); break;
  }
}

}  // namespace kvr::detail
