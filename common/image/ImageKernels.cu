// The image kernels: one thread per sample, index arithmetic, then one call of
// the per-sample functions that the host loops use too.

#include "common/core/CudaCheck.cuh"
#include "ImageBackend.h"

namespace kvr {

namespace {

__device__ __forceinline__ int sampleIndex() { return blockIdx.x * blockDim.x + threadIdx.x; }

}  // namespace

__global__ void fill_kernel(float2* out, int n, float2 v) {
  const int i = sampleIndex();
  if (i < n) out[i] = v;
}

__global__ void addVecs(const float2* a, const float2* b, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = a[i] + b[i];
}

__global__ void subVecs(const float2* a, const float2* b, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = a[i] - b[i];
}

__global__ void mulVecs(const float2* a, const float2* b, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = a[i] * b[i];
}

__global__ void mulVecs(const float2* a, const float* f, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = complexTimesReal(a[i], f[i]);
}

__global__ void divVecs(const float2* a, const float2* b, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = a[i] / b[i];
}

__global__ void addVecScalar(const float2* a, float2 s, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = s + a[i];
}

__global__ void mulVecScalar(const float2* a, float2 s, float2* out, int n) {
  const int i = sampleIndex();
  if (i < n) out[i] = a[i] * s;
}

__global__ void normalizeFFT(float2* a, int n, float f) {
  const int i = sampleIndex();
  if (i < n) a[i] = complexOverReal(a[i], f);
}

namespace detail {

namespace {

const float2* in(const kiss_fft_cpx* p) { return reinterpret_cast<const float2*>(p); }
float2* out(kiss_fft_cpx* p) { return reinterpret_cast<float2*>(p); }
float2 value(kiss_fft_cpx s) { return make_float2(s.r, s.i); }

}  // namespace

void gpuRun(const ElementJob& job, const char* function) {
  const unsigned blocks = blocksFor(job.n);
  const int n = job.n;
  switch (job.op) {
    case ElementOp::fill: fill_kernel<<<blocks, threadsPerBlock>>>(out(job.out), n, value(job.value)); break;
    case ElementOp::add: addVecs<<<blocks, threadsPerBlock>>>(in(job.a), in(job.b), out(job.out), n); break;
    case ElementOp::subtract: subVecs<<<blocks, threadsPerBlock>>>(in(job.a), in(job.b), out(job.out), n); break;
    case ElementOp::multiply: mulVecs<<<blocks, threadsPerBlock>>>(in(job.a), in(job.b), out(job.out), n); break;
    case ElementOp::divide: divVecs<<<blocks, threadsPerBlock>>>(in(job.a), in(job.b), out(job.out), n); break;
    case ElementOp::timesFactors:
      mulVecs<<<blocks, threadsPerBlock>>>(in(job.a), job.factors, out(job.out), n);
      break;
    case ElementOp::addValue:
      addVecScalar<<<blocks, threadsPerBlock>>>(in(job.a), value(job.value), out(job.out), n);
      break;
    case ElementOp::timesValue:
      mulVecScalar<<<blocks, threadsPerBlock>>>(in(job.a), value(job.value), out(job.out), n);
      break;
    case ElementOp::overScalar: normalizeFFT<<<blocks, threadsPerBlock>>>(out(job.out), n, job.scalar); break;
  }
  checkCuda(cudaGetLastError(), function, __FILE__, __LINE__);
}

}  // namespace detail

}  // namespace kvr
