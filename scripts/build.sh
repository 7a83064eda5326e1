#!/usr/bin/env bash
# Configures and builds into ./build (Ninja, ccache): the targets given, or all.
# BUILD_DIR names another folder; PELORIX_CMAKE_ARGS adds configure options
# (applied whenever given, so an existing folder takes them too).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ -n "${PELORIX_CMAKE_ARGS:-}" ]; then
  # shellcheck disable=SC2086  # the options are words
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${PELORIX_CMAKE_ARGS:-} >/dev/null
fi
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target "$@"
else
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
