# The window's saves of a project of some 14.6 MB and of one too large to
# save: its longest unresponsive stretch at Ctrl+S and at the autosave. Shows
# the window on an X server: run it under xvfb-run.
pelorix_add_benchmark(windowsave_bench SOURCES windowsave_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=BM_SaveLargeProject/0 DISPLAY)
target_compile_definitions(windowsave_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(windowsave_bench resources resources_examples)
vtk_module_autoinit(TARGETS windowsave_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
