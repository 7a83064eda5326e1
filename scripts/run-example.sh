#!/usr/bin/env bash
# Installs what is missing, builds the console program, and runs it on the
# bundled example project (a polychromatic cone-beam scan of a water sphere
# with an aluminium rod). Radiographs, references and darks go to the folder
# given, ./example-output by default.
set -euo pipefail
OUT=$(realpath -m "${1:-example-output}")
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh Pelorix_cmd resources_examples
BUILD_DIR=${BUILD_DIR:-build}
EXAMPLE="$BUILD_DIR/resources/examples/water_sphere_cone/water_sphere_cone.vexa"
"$BUILD_DIR/bin/Pelorix_cmd" "$EXAMPLE" --projectionDirectory "$OUT"
echo
echo "Radiographs, references and darks written to $OUT"
