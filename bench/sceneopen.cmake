# The real window while it opens large scenes (many meshes, many small parts,
# one huge mesh) and shows them in the 3-D view: its longest unresponsive
# stretch. Shows the window on an X server: run it under xvfb-run.
pelorix_add_benchmark(sceneopen_bench SOURCES sceneopen_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=/0/ DISPLAY)
target_compile_definitions(sceneopen_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(sceneopen_bench resources resources_examples)
vtk_module_autoinit(TARGETS sceneopen_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
