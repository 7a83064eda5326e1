#!/usr/bin/env bash
# Runs one test many times on a busy machine and counts the failed runs.
#
#   bash scripts/stress-test.sh [options] <test program> [<gtest filter>]
#   bash scripts/stress-test.sh [options] -R <ctest regex> | -L <ctest label>
#
#   -n RUNS   how many runs (default 20)
#   -k LOOPS  busy loops (`while :; do :; done`) running beside them (default 6)
#   -c CPUS   runs and loops on these CPUs only, as `taskset -c CPUS` (e.g. 0,1)
#   -j JOBS   runs at once (default 1)
#   -o DIR    where the logs of the failed runs are kept
#             (default <build>/stress/<name>-<date>-<time>)
#
# A test program is a path or a name in <build>/tests; it runs with the
# environment and working folder ctest gives it (its Qt platform among them).
# With -R or -L, one run is ctest on the tests of that name or label, as
# scripts/test.sh runs them (`-R .` is the whole suite). Everything runs under
# the X server settings of scripts/test.sh, with its time limit of 600 s.
# BUILD_DIR names another build folder (default ./build). The exit status is
# 0 when every run passed, 1 when one failed, 2 on a usage error.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
RUN_LIMIT_S=600

usage() {
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
  exit 2
}

runs=20 loops=6 cpus="" jobs=1 logs="" regex="" label=""
while getopts "n:k:c:j:o:R:L:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    k) loops=$OPTARG ;;
    c) cpus=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) logs=$OPTARG ;;
    R) regex=$OPTARG ;;
    L) label=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
for number in "$runs" "$loops" "$jobs"; do
  [[ $number =~ ^[0-9]+$ ]] || { echo "stress-test: \"$number\" is not a number" >&2; usage; }
done
if [ "$jobs" -lt 1 ] || [ "$runs" -lt 1 ]; then usage; fi

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# What one run is: the command, its folder and its environment.
workdir=$BUILD_DIR
environment=()
if [ -n "$regex$label" ]; then
  [ $# -eq 0 ] || usage
  command=(ctest --output-on-failure -j "$(nproc)" --timeout "$RUN_LIMIT_S")
  [ -n "$regex" ] && command+=(-R "$regex")
  [ -n "$label" ] && command+=(-L "$label")
  name=ctest-$(printf '%s' "$regex${label:+-L$label}" | tr -c 'A-Za-z0-9_.-' '_')
else
  if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
  program=$1
  [[ $program == */* ]] || program=$BUILD_DIR/tests/$program
  [ -x "$program" ] || { echo "stress-test: no test program $program" >&2; exit 2; }
  program=$(realpath "$program")
  filter=${2:-*}
  name=$(basename "$program")-$(printf '%s' "$filter" | tr -c 'A-Za-z0-9_.-' '_')
  command=("$program" "--gtest_filter=$filter")
  # The environment and folder ctest runs the program's first test with.
  while IFS= read -r line; do
    case $line in
      dir=*) workdir=${line#dir=} ;;
      env=*) environment+=("${line#env=}") ;;
    esac
  done < <(cd "$BUILD_DIR" && ctest --show-only=json-v1 | python3 -c '
import json, sys
program = sys.argv[1]
for test in json.load(sys.stdin)["tests"]:
    if test.get("command", [""])[0] != program:
        continue
    for p in test.get("properties", []):
        if p["name"] == "WORKING_DIRECTORY":
            print("dir=" + p["value"])
        if p["name"] == "ENVIRONMENT":
            for v in p["value"]:
                print("env=" + v)
    break
' "$program")
fi
# A long filter or pattern is cut: a folder's name has room for 255 bytes.
name=${name:0:120}
logs=${logs:-$BUILD_DIR/stress/$name-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$logs"

busy=()
# shellcheck disable=SC2317  # called by the trap
stopLoops() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stopLoops EXIT
for ((i = 0; i < loops; ++i)); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  busy+=($!)
done

# One run, its log kept only when it failed. A gtest filter that names no
# test fails too, so that a misspelt name is not counted as passing. The runs
# are started by xargs, each in a bash of its own that reads this file.
runner=$(mktemp) results=$(mktemp)
trap 'stopLoops; rm -f "$runner" "$results"' EXIT
{
  declare -p command environment pin workdir logs RUN_LIMIT_S
  cat <<'RUN'
run=$1 log=$logs/run-$1.log status=0
limit=()
[ "${command[0]}" = ctest ] || limit=(timeout -k 10 "$RUN_LIMIT_S")
(cd "$workdir" && env "${environment[@]}" "${limit[@]}" "${pin[@]}" "${command[@]}") >"$log" 2>&1 || status=$?
if [ "$status" = 0 ] && [ "${command[0]}" != ctest ] && ! grep -q '^\[  PASSED  \] [1-9]' "$log"; then
  echo "stress-test: the filter names no test that ran" >>"$log"
  status=1
fi
if [ "$status" = 0 ]; then
  rm -f "$log"
  echo "run $run: passed"
else
  echo "run $run: FAILED (exit $status), log $log"
fi
RUN
} >"$runner"

# Every run under one X server, as scripts/test.sh runs the suite.
started=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  bash -c "seq 1 $runs | xargs -P $jobs -I{} bash '$runner' {}" | tee "$results"
failed=$(grep -c FAILED "$results" || true)
echo "stress-test: $failed of $runs runs failed ($name; $loops busy loops${cpus:+ on CPUs $cpus}; $jobs at once;" \
  "$(($(date +%s) - started)) s)"
if [ "$failed" = 0 ]; then
  rmdir "$logs" 2>/dev/null || true
  exit 0
fi
echo "stress-test: the logs of the failed runs are in $logs"
exit 1
