# The real window while a one-part edit of a large scene is undone and
# redone: its longest unresponsive stretch. Shows the window on an X server:
# run it under xvfb-run.
pelorix_add_benchmark(sceneundo_bench SOURCES sceneundo_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=UndoScene/0/0/ DISPLAY)
target_compile_definitions(sceneundo_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(sceneundo_bench resources resources_examples)
vtk_module_autoinit(TARGETS sceneundo_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
