# Draws on an X server: run it under xvfb-run like the display tests.
pelorix_add_benchmark(scene3d_bench SOURCES scene3d_bench.cpp LIBS pelorix_scene3d Qt5::Test
  ONCE --benchmark_filter=Wireframe/0/800/|Triangles/0/|Meshes/|Tracks/1000/|TurnTheExample/1/50/1/ DISPLAY)
vtk_module_autoinit(TARGETS scene3d_bench MODULES ${PELORIX_VTK_VIEWER_MODULES})
