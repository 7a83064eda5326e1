#!/usr/bin/env bash
# Installs what is missing, builds, and runs the console program on the bundled
# example project. The images go to ./example-output (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:-example-output}
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/bin/Pelorix_cmd" ]; then
  "$BUILD_DIR/bin/Pelorix_cmd" "$BUILD_DIR/resources/examples/water_sphere_cone/water_sphere_cone.vexa" \
    --projectionDirectory "$OUT"
  echo "Radiographs, references and darks written to $OUT"
else
  echo "Pelorix_cmd is not built yet; the resources folder stands in $BUILD_DIR/resources."
fi
