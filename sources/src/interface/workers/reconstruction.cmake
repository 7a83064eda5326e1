# The reconstruction tab's worker: a volume or one slice reconstructed from
# the stored radiographs.
target_sources(pelorix_workers PRIVATE ReconstructionWorker.cpp)

pelorix_add_gui_tests(pelorix_reconstruction_worker_tests
  SOURCES ReconstructionWorker_test.cpp WorkerTestSupport_test.h
  LIBS pelorix_workers
  # The set-ups read the generated element tables.
  DEPENDS resources)
