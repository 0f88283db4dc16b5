#!/usr/bin/env bash
# Runs the fuzz targets of a build folder made with -DRAVAZED_FUZZ=ON (tools/run-tests.sh makes
# build-asan so), each for a fixed time, several at once. The seeds of each target are written by
# the target itself, from the tests' fixture builders, into a fresh corpus folder; what the run
# adds to the corpus stays in the build folder. Fails when any target reports a crash, a leak, a
# sanitizer report or a finding; the input that caused it is kept in <build>/fuzz-artifacts/.
#
#   bash tools/run-fuzz.sh [seconds per target] [target ...]
#     FUZZ_BUILD_DIR   the build folder (default: build-asan)
#     FUZZ_JOBS        targets run at once (default: half the cores, at least 1)
#   A longer run of one target: FUZZ_JOBS=1 bash tools/run-fuzz.sh 3600 fuzz_aupreset
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-build-asan}
seconds=${1:-20}
shift || true
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$jobs" -ge 1 ] || jobs=1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in $build/tests/fuzz (configure with clang and -DRAVAZED_FUZZ=ON)" >&2
  exit 1
fi

out="$build/fuzz-runs"
mkdir -p "$out" "$build/fuzz-artifacts"
# Targets that read files work in memory where the system has it.
scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
export TMPDIR=$scratch
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"

run_one() {
  local name=$1 bin="$build/tests/fuzz/$1" corpus="$build/fuzz-corpus/$1"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  RAVAZED_FUZZ_WRITE_SEEDS="$corpus" "$bin" >"$out/$name.log" 2>&1 || { echo "$name: FAILED writing its seeds"; return 1; }
  if "$bin" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 -timeout=25 \
       -artifact_prefix="$build/fuzz-artifacts/$name-" "$corpus" >>"$out/$name.log" 2>&1; then
    local execs rate
    execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$out/$name.log")
    rate=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$out/$name.log")
    printf '%-20s passed: %s runs in %s s, %s runs/s\n' "$name" "${execs:-?}" "$seconds" "${rate:-?}"
  else
    echo "$name: FAILED (see $out/$name.log and $build/fuzz-artifacts/)"
    grep -E "ERROR|SUMMARY|fuzz finding|Test unit written" "$out/$name.log" | head -5 | sed 's/^/  /'
    return 1
  fi
}
export -f run_one
export build out seconds

echo "Fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time"
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
echo "fuzzing: ${#targets[@]} targets, $([ $status -eq 0 ] && echo "none failed" || echo "FAILURES")"
exit $status
