pelorix_add_benchmark(mesh_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mesh_bench.cpp LIBS kvr_mesh)
