if(TARGET pelorix_image_viewer)
  pelorix_add_benchmark(imageviewer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imageviewer_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_bench_main.cpp
    LIBS pelorix_image_viewer)
endif()
