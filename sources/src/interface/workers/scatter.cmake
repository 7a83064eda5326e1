# The scatter chain's workers: the Monte Carlo engine for previews, the
# scatter of a tomography and photon tracks, and the merge of that scatter
# into the projections.
target_sources(pelorix_workers PRIVATE MergeWorker.cpp MonteCarloWorker.cpp)
target_link_libraries(pelorix_workers PRIVATE OpenMP::OpenMP_CXX)

pelorix_add_gui_tests(pelorix_scatter_workers_tests
  SOURCES MergeWorker_test.cpp MonteCarloWorker_test.cpp WorkerTestSupport_test.h
  LIBS pelorix_workers
  # The Monte Carlo runs read the generated element tables and cross sections.
  DEPENDS resources)
