# The real window while a 720-projection acquisition of a million-triangle mesh
# runs: the GUI thread's stalls per phase. Shows the window on an X server: run
# it under xvfb-run like the display tests.
pelorix_add_benchmark(runlatency_bench SOURCES runlatency_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --projections=2 DISPLAY)
target_compile_definitions(runlatency_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(runlatency_bench resources resources_examples)
vtk_module_autoinit(TARGETS runlatency_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
