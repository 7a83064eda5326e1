if(TARGET pelorix_logs)
  pelorix_add_benchmark(logviewer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/logviewer_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_bench_main.cpp
    LIBS pelorix_logs)
endif()
