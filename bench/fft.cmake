pelorix_add_benchmark(fft_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fft_bench.cpp LIBS kvr_fft
  ONCE --benchmark_filter=side:256/threads:1/real:0|SeparableFilter/side:1024/threads:1/)
# FFTW (Debian libfftw3-dev), when present, only as the yardstick of this
# benchmark: no program links it. Without it the comparison is left out.
find_path(PELORIX_FFTW_INCLUDE fftw3.h)
find_library(PELORIX_FFTW3F fftw3f)
find_library(PELORIX_FFTW3F_OMP fftw3f_omp)
if(PELORIX_FFTW_INCLUDE AND PELORIX_FFTW3F AND PELORIX_FFTW3F_OMP)
  target_include_directories(fft_bench PRIVATE ${PELORIX_FFTW_INCLUDE})
  target_link_libraries(fft_bench PRIVATE ${PELORIX_FFTW3F_OMP} ${PELORIX_FFTW3F})
  target_compile_definitions(fft_bench PRIVATE PELORIX_BENCH_FFTW)
endif()
