# A project whose MTF is a table of 950,000 lines: the console run's time and
# the window's longest unresponsive stretch while it opens and edits it.
# Shows the window on an X server: run it under xvfb-run.
pelorix_add_benchmark(mtftable_bench SOURCES mtftable_bench.cpp
  LIBS pelorix_shell pelorix_scene3d pelorix_app_logging pelorix_testing pelorix_mcs kvr_image Qt5::Test
  ONCE --benchmark_filter=/0/ DISPLAY)
target_compile_definitions(mtftable_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}"
  PELORIX_CMD="$<TARGET_FILE:Pelorix_cmd>")
add_dependencies(mtftable_bench resources resources_examples Pelorix_cmd)
vtk_module_autoinit(TARGETS mtftable_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
