# Headless runs that turn a World into engine work: rendering, the Monte Carlo
# scatter run, the scatter merge and the reconstruction set-up. No widgets:
# the desktop program's workers and the console program call them.
add_library(pelorix_runs STATIC
  NewSeries.cpp
  PreviewRecord.cpp
  ProjectFolders.cpp
  ProjectionSeries.cpp
  RecordAhead.cpp
  LeftWrites.cpp
  ReconstructionSetup.cpp
  Removal.cpp
  RenderRun.cpp
  RunChecks.cpp
  RunFiles.cpp
  RunPlan.cpp
  ScatterBlur.cpp
  ScatterMerge.cpp
  ScatterRecord.cpp
  ScatterRun.cpp
  SeriesFolder.cpp
  SeriesJudge.cpp
  SeriesRecorder.cpp
  SeriesText.cpp
  SetupFigures.cpp
  StepProgress.cpp)
target_include_directories(pelorix_runs PUBLIC ${PELORIX_SOURCES_DIR})
target_link_libraries(pelorix_runs
  PUBLIC pelorix_renderer pelorix_mcs pelorix_noise pelorix_reconstruction pelorix_wave pelorix_world
    kvr_image kvr_core
  PRIVATE kvr_fft OpenMP::OpenMP_CXX)

pelorix_add_tests(pelorix_runs_tests
  SOURCES
    ProjectionSeries_test.cpp
    ReconstructionSetup_test.cpp
    RenderRun_test.cpp
    RunChecks_test.cpp
    RunPlan_test.cpp
    ScatterBlur_test.cpp
    ScatterMerge_test.cpp
    ScatterRecord_test.cpp
    RecordAhead_test.cpp
    ScatterRun_test.cpp
    RenderReconstruct_test.cpp
    RenderedExample_test.cpp
    MadeFiles_test.cpp
    NewSeries_test.cpp
    PreviewRecord_test.cpp
    ProjectValueQuotes_test.cpp
    ProjectFolders_test.cpp
    Removal_test.cpp
    SeriesRecord_test.cpp
    SeriesText_test.cpp
  LIBS pelorix_runs PkgConfig::XRL
  # The runs read the generated element tables and cross sections, and the
  # bundled examples.
  DEPENDS resources resources_examples)
