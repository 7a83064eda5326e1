pelorix_add_benchmark(projectionfiles_bench SOURCES projectionfiles_bench.cpp gui_bench_main.cpp
  LIBS pelorix_document pelorix_runs kvr_image
  ONCE --benchmark_filter=Check/0/|Digest|MadeFrom|Looks/0/|Answered/0/)
