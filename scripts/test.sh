#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# SANITIZE=1: the same in ./build-asan, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (no benchmarks); any finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=${BUILD_DIR:-build-asan}
  export PELORIX_CMAKE_ARGS="-DPELORIX_SANITIZE=ON -DPELORIX_BUILD_BENCHMARKS=OFF ${PELORIX_CMAKE_ARGS:-}"
  # protect_shadow_gap=0: the CUDA driver maps device memory where ASan keeps
  # its shadow gap. intercept_tls_get_addr=0: the sanitizer runtime of GCC 12
  # misreads the thread-local block of libLLVM, which Mesa's software GL driver
  # loads with dlopen, and the leak check at exit then dies now and then
  # ("Tracer caught signal 11" on a DTLS range, "LeakSanitizer has encountered
  # a fatal error"); without the interception it does not track dynamically
  # loaded thread-local blocks, and none of our code lives in one. The
  # suppressions name leaks inside the system libraries.
  export ASAN_OPTIONS="protect_shadow_gap=0:detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:${ASAN_OPTIONS:-}"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
fi
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"
# Tests that draw with VTK need an X server; the others run headless. The
# server must not reset when its last client leaves: a test connecting during
# the reset is refused ("could not connect to display").
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$(nproc)" --timeout 600
