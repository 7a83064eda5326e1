# Headless runs that turn a World into engine work: rendering, the Monte Carlo
# scatter run, the scatter merge and the reconstruction set-up. No widgets:
# the desktop program's workers and the console program call them.
# The scatter blur includes the FFT headers, so it is a library of its own
# that does not see the World's VTK side.
add_library(pelorix_scatter_blur STATIC ScatterBlur.cpp)
target_include_directories(pelorix_scatter_blur PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(pelorix_scatter_blur PUBLIC kvr_core PRIVATE kvr_fft)

if(TARGET pelorix_renderer AND TARGET pelorix_mcscaling)
  add_library(pelorix_runs STATIC
    ReconstructionSetup.cpp
    RenderRun.cpp
    RunFiles.cpp
    ScatterMerge.cpp
    ScatterRun.cpp
    StepProgress.cpp)
  target_include_directories(pelorix_runs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(pelorix_runs
    PUBLIC pelorix_renderer pelorix_mcs pelorix_mcscaling pelorix_reconstruction pelorix_propagation pelorix_world
      kvr_image kvr_core
    PRIVATE pelorix_scatter_blur OpenMP::OpenMP_CXX)

  pelorix_add_tests(pelorix_runs_tests
    SOURCES
      ReconstructionSetup_test.cpp
      RenderRun_test.cpp
      ScatterBlur_test.cpp
      ScatterMerge_test.cpp
      ScatterRun_test.cpp
      RenderReconstruct_test.cpp
      RenderedExample_test.cpp
    LIBS pelorix_runs pelorix_scatter_blur PkgConfig::XRL)
  if(TARGET pelorix_runs_tests)
    # The runs read the generated element tables and cross sections, and the
    # bundled examples.
    add_dependencies(pelorix_runs_tests resources resources_examples)
  endif()
endif()
