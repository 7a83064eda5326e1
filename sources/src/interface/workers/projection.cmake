# The projection tab's workers: the renderer for previews and full runs and
# the reading of one radiograph.
target_sources(pelorix_workers PRIVATE ImReadWorker.cpp RendererWorker.cpp WorkerThread.h)

pelorix_add_gui_tests(pelorix_workers_tests
  SOURCES ImReadWorker_test.cpp RendererWorker_test.cpp WorkerThread_test.cpp
    WorkerTestSupport_test.h
  LIBS pelorix_workers
  # The set-ups read the generated element tables.
  DEPENDS resources)
