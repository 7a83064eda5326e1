# Tomographic reconstruction engine (CPU path; the CUDA kernels share its math headers).
# KISS FFT is float here: this target must never link VTK, which forces
# kiss_fft_scalar=double onto everything that links it.
add_library(pelorix_reconstruction STATIC
  BackprojectionCPU.cpp
  BackprojectionKernelCPU.cpp
  BackprojectionPlan.cpp
  BackprojectionRow.cpp
  BackprojectionRowSimd.cpp
  DurationText.cpp
  Preprocessing.cpp
  RadioPreprocessingCPU.cpp
  RawFloatFile.cpp
  Reconstruction.cpp
  ReconstructionFilters.cpp
  ReconstructionGpuFallback.cpp)
target_include_directories(pelorix_reconstruction PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pelorix_reconstruction PUBLIC kvr_core kvr_image glm::glm OpenMP::OpenMP_CXX
  PRIVATE kissfft::kissfft)

pelorix_add_tests(pelorix_reconstruction_tests
  SOURCES
    BackprojectionKernelCPU_test.cpp
    BackprojectionPlan_test.cpp
    BackprojectionRow_test.cpp
    BackprojectionSphere_test.cpp
    DurationText_test.cpp
    ReconstructionFilters_test.cpp
    ReconstructionMath_test.cpp
    ReconstructionEngine_test.cpp
    Preprocessing_test.cpp
    BackprojectionCPU_test.cpp
    ReconstructionPipeline_test.cpp
  LIBS pelorix_reconstruction)
