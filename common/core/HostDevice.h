#pragma once
// Per-pixel and per-photon math is written once, in inline functions marked
// KVR_HD, and compiled by nvcc for the kernels and by the C++ compiler for the
// CPU loops, so tests of the CPU path cover the GPU's arithmetic.

#if defined(__CUDACC__)
#define KVR_HD __host__ __device__
#define KVR_HD_INLINE __host__ __device__ __forceinline__
#define KVR_DEVICE __device__
#else
#define KVR_HD
#define KVR_HD_INLINE inline
#define KVR_DEVICE
#endif
