# kvr_fft: the complex image kvr::Image with its host (KISS FFT) and GPU (cuFFT)
# paths. KISS FFT is the float build here; common/mesh keeps VTK, whose bundled
# copy is double, to itself.
add_library(kvr_fft STATIC
  ImageFFT.cpp
  ImageData.cpp
  ImageOperators.cpp
  ImageHostLoops.cpp
  HostFft.cpp
  KissLanes.cpp
  HostFftWide.cpp)
target_link_libraries(kvr_fft PUBLIC kvr_core kissfft::kissfft)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(kvr_fft ImageFFTGpu.cu ImageKernels.cu)
  target_link_libraries(kvr_fft PUBLIC CUDA::cufft)
else()
  target_sources(kvr_fft PRIVATE ImageGpuStub.cpp)
endif()

pelorix_add_tests(kvr_fft_tests
  SOURCES ComplexOps_test.cpp ImageFFT_test.cpp HostFft_test.cpp KissLanes_test.cpp ImageData_test.cpp ImageOperators_test.cpp ImageGpu_test.cpp
  CUDA_SOURCES ComplexOpsDevice_test.cu
  LIBS kvr_fft)
