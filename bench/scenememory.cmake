# The real window's resident memory before and after one preview of a large
# scene (thousands of parts). Shows the window on an X server: run it under
# xvfb-run.
pelorix_add_benchmark(scenememory_bench SOURCES scenememory_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=PreviewMemory/5/ DISPLAY)
target_compile_definitions(scenememory_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(scenememory_bench resources resources_examples)
vtk_module_autoinit(TARGETS scenememory_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
