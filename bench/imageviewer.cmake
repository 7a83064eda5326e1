pelorix_add_benchmark(imageviewer_bench SOURCES imageviewer_bench.cpp gui_bench_main.cpp LIBS pelorix_image_viewer
  ONCE --benchmark_filter=/2048)
