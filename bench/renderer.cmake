if(TARGET pelorix_renderer)
  pelorix_add_benchmark(renderer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderer_bench.cpp
    LIBS pelorix_renderer kvr_testsupport)
  target_compile_definitions(renderer_bench PRIVATE PELORIX_RESOURCES_DIR="${PELORIX_RESOURCES_DIR}")
  if(TARGET resources)
    add_dependencies(renderer_bench resources)
  endif()
endif()
