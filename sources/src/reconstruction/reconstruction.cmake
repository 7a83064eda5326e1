# Tomographic reconstruction engine: CPU path, and the GPU path when CUDA is
# found (the kernels share the CPU path's per-sample math headers). KISS FFT is
# the float build here (KissFftConfig.h checks it).
add_library(pelorix_reconstruction STATIC
  AttenuationScale.cpp
  BackprojectionCPU.cpp
  BackprojectionKernelCPU.cpp
  BackprojectionPlan.cpp
  BackprojectionRow.cpp
  BackprojectionRowAvx2.cpp
  BackprojectionRowAvx512.cpp
  BatchPipeline.cpp
  GpuMemoryWait.cpp
  GpuPreprocessingPlan.cpp
  GpuPreprocessingRun.cpp
  Preprocessing.cpp
  PreprocessingStackHost.cpp
  RadioPreprocessingCPU.cpp
  RampFilter.cpp
  RawFloatFile.cpp
  Reconstruction.cpp
  ReconstructionDevice.cpp
  ReconstructionFilters.cpp
  ReconstructionMemory.cpp
  StepTimes.cpp)
target_include_directories(pelorix_reconstruction PUBLIC ${PELORIX_SOURCES_DIR})
# The back-projection's vector loops must pick the pixels its portable loop and
# the device pick: no contraction of a * b + c into a fused multiply-add, which
# GCC otherwise does in C++ wherever the target has FMA (as AVX2 and AVX-512 do).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(BackprojectionKernelCPU.cpp BackprojectionRow.cpp BackprojectionRowAvx2.cpp
    BackprojectionRowAvx512.cpp PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
endif()
target_link_libraries(pelorix_reconstruction PUBLIC kvr_core kvr_image glm::glm OpenMP::OpenMP_CXX
  PRIVATE kissfft::kissfft)
# GCC 12's own AVX-512 header leaves a vector undefined on purpose
# (_mm512_undefined_ps) and then warns that it may be used uninitialised.
set_property(SOURCE BackprojectionRowAvx512.cpp APPEND PROPERTY COMPILE_OPTIONS -Wno-maybe-uninitialized)
if(PELORIX_HAVE_CUDA)
  pelorix_cuda_sources(pelorix_reconstruction ReconstructionKernels.cu BackprojectionKernel.cu)
  target_sources(pelorix_reconstruction PRIVATE BackprojectionGPU.cpp GpuPreprocessingStage.cpp GpuResources.cpp)
  # No fused multiply-adds: the device then projects voxels exactly as the CPU
  # path does, and both paths pick the same pixels.
  set_source_files_properties(BackprojectionKernel.cu ReconstructionKernels.cu PROPERTIES
    COMPILE_OPTIONS "--fmad=false")
  target_link_libraries(pelorix_reconstruction PRIVATE kvr_fft CUDA::cufft)
else()
  target_sources(pelorix_reconstruction PRIVATE ReconstructionGpuStub.cpp)
endif()

if(PELORIX_BUILD_TESTS)
  # One step of a run in a program of its own, whose memory the test below
  # bounds and measures.
  add_executable(recon_step_peak ReconstructionStepPeak_main_test.cpp)
  target_link_libraries(recon_step_peak PRIVATE pelorix_reconstruction kvr_testsupport)
  set_target_properties(recon_step_peak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()

pelorix_add_tests(pelorix_reconstruction_tests
  SOURCES
    BackprojectionKernelCPU_test.cpp
    BackprojectionPlan_test.cpp
    BackprojectionRow_test.cpp
    BackprojectionSphere_test.cpp
    ReconstructionFilters_test.cpp
    ReconstructionMath_test.cpp
    ReconstructionEngine_test.cpp
    Preprocessing_test.cpp
    BackprojectionCPU_test.cpp
    ReconstructionPipeline_test.cpp
    ReconstructionAttenuation_test.cpp
    BatchPipeline_test.cpp
    GpuMemoryWait_test.cpp
    GpuPreprocessingPlan_test.cpp
    GpuPreprocessingRun_test.cpp
    PreprocessingStackHost_test.cpp
    ReconstructionGpu_test.cpp
    ReconstructionMemory_test.cpp
  LIBS pelorix_reconstruction
  DEFINITIONS RECON_STEP_PEAK="$<TARGET_FILE:recon_step_peak>"
  DEPENDS recon_step_peak)
