#!/usr/bin/env bash
# Wall time of the console program on the bundled example (water_sphere_cone:
# 180 projections, 4 references, 4 darks, 256 x 256) at 1, 4 and 8 threads,
# start-up and exit included, and the speed-ups from one thread: the medians
# of ROUNDS rounds, the thread counts interleaved within each round.
#
#   bash bench/renderer_example.sh                 # after: bash scripts/build.sh Pelorix_cmd resources_examples
#   ROUNDS=7 BUSY=6 bash bench/renderer_example.sh  # beside six busy-loop processes
#   OTHER=/path/to/an/older/bin/Pelorix_cmd bash bench/renderer_example.sh   # A/B, interleaved
#
# BUILD_DIR names the build folder (default build). OTHER, a second binary in
# a build folder of its own (it finds its resources beside it), is timed in
# the same rounds, each run beside the same one of this tree.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${ROUNDS:-5}
BUSY=${BUSY:-0}
THREADS=${THREADS:-"1 4 8"}
EXAMPLE="$BUILD_DIR/resources/examples/water_sphere_cone/water_sphere_cone.vexa"
BINARIES=("$BUILD_DIR/bin/Pelorix_cmd")
[ -n "${OTHER:-}" ] && BINARIES+=("$OTHER")
for b in "${BINARIES[@]}"; do [ -x "$b" ] || { echo "no $b: build Pelorix_cmd first" >&2; exit 1; }; done
[ -f "$EXAMPLE" ] || { echo "no $EXAMPLE: build resources_examples first" >&2; exit 1; }

OUT=$(mktemp -d)
LOOPS=()
cleanup() {
  for p in "${LOOPS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$OUT"
}
trap cleanup EXIT
for ((i = 0; i < BUSY; i++)); do
  sh -c 'while :; do :; done' &
  LOOPS+=($!)
done

declare -A times
for ((r = 1; r <= ROUNDS; r++)); do
  for t in $THREADS; do
    for ((b = 0; b < ${#BINARIES[@]}; b++)); do
      start=$(date +%s%N)
      if ! "${BINARIES[$b]}" "$EXAMPLE" --projectionDirectory "$OUT/$b-$t" --Nthreads "$t" >"$OUT/log" 2>&1; then
        echo "run failed: ${BINARIES[$b]} --Nthreads $t" >&2
        tail -5 "$OUT/log" >&2
        exit 1
      fi
      end=$(date +%s%N)
      times[$b,$t]+="$(((end - start) / 1000000)) "
    done
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
echo "Pelorix_cmd on water_sphere_cone, median of $ROUNDS rounds, $BUSY busy-loop process(es), load average $(cut -d' ' -f1-2 /proc/loadavg)"
for ((b = 0; b < ${#BINARIES[@]}; b++)); do
  echo "  ${BINARIES[$b]}"
  one=""
  for t in $THREADS; do
    m=$(echo "${times[$b,$t]}" | median)
    [ "$t" = 1 ] && one=$m
    if [ -n "$one" ] && [ "$t" != 1 ]; then
      printf "    %2d thread(s) %7.0f ms   %5.2fx   (runs: %s)\n" "$t" "$m" "$(awk -v a="$one" -v b="$m" 'BEGIN {print a / b}')" "${times[$b,$t]% }"
    else
      printf "    %2d thread(s) %7.0f ms            (runs: %s)\n" "$t" "$m" "${times[$b,$t]% }"
    fi
  done
done
