# The real window while a part of a large scene is dragged with Shift held:
# its longest unresponsive stretch, and the changes, frames and undo states
# the drag makes. Shows the window on an X server: run it under xvfb-run.
pelorix_add_benchmark(scenedrag_bench SOURCES scenedrag_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=DragScene/0/ DISPLAY)
target_compile_definitions(scenedrag_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(scenedrag_bench resources resources_examples)
vtk_module_autoinit(TARGETS scenedrag_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
