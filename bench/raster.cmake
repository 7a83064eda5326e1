if(TARGET pelorix_raster)
  pelorix_add_benchmark(raster_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/raster_bench.cpp LIBS pelorix_raster)
  target_include_directories(raster_bench PRIVATE ${PROJECT_SOURCE_DIR}/sources/src/renderer)
endif()
