# The reading of a project file for the main window.
target_sources(pelorix_workers PRIVATE LoadWorldWorker.cpp)
target_link_libraries(pelorix_workers PUBLIC pelorix_spectrum pelorix_world kvr_core)

pelorix_add_gui_tests(pelorix_load_world_worker_tests
  SOURCES LoadWorldWorker_test.cpp
  LIBS pelorix_workers
  # The spectrum of a loaded set-up reads the generated element and tube tables.
  DEPENDS resources)
