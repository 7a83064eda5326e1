# The console program's set-up over a project of 5,000 and 50,000 beam
# filters: its time and how soon a signal ends it.
pelorix_add_benchmark(filters_bench SOURCES filters_bench.cpp LIBS Qt5::Core Boost::filesystem)
target_compile_definitions(filters_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}"
  PELORIX_CMD="$<TARGET_FILE:Pelorix_cmd>")
add_dependencies(filters_bench resources resources_examples Pelorix_cmd)

# The window over a project of 40,000 filters: its longest unresponsive
# stretch at the open, at an edit and on the source page. Shows the window on
# an X server: run it under xvfb-run.
pelorix_add_benchmark(filterswindow_bench SOURCES filterswindow_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test)
target_compile_definitions(filterswindow_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(filterswindow_bench resources resources_examples)
vtk_module_autoinit(TARGETS filterswindow_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
