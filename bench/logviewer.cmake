pelorix_add_benchmark(logviewer_bench SOURCES logviewer_bench.cpp gui_bench_main.cpp LIBS pelorix_logs
  ONCE --benchmark_filter=Stall/1/|Lines/1$)
