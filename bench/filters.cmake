# The console program's set-up over a project of 5,000 and 49,996 beam
# filters (the most beside the example's parts): its time and how soon a
# signal ends it.
pelorix_add_benchmark(filters_bench SOURCES filters_bench.cpp LIBS kvr_core Qt5::Core Boost::filesystem
  ONCE --benchmark_filter=filters:5000/line:0)
target_compile_definitions(filters_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}"
  PELORIX_CMD="$<TARGET_FILE:Pelorix_cmd>")
add_dependencies(filters_bench resources resources_examples Pelorix_cmd)

# The window over a project of 40,000 filters: its longest unresponsive
# stretch at the open, at an edit, on the source page and at a run's start.
# Shows the window on an X server: run it under xvfb-run.
pelorix_add_benchmark(filterswindow_bench SOURCES filterswindow_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=Filters/1/ DISPLAY)
target_compile_definitions(filterswindow_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
add_dependencies(filterswindow_bench resources resources_examples)
vtk_module_autoinit(TARGETS filterswindow_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
