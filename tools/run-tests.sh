#!/usr/bin/env bash
# Installs what is missing, builds everything in parallel and runs the whole test suite, with a JACK
# server on the dummy driver for the tests that use real MIDI ports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# A JACK server of our own, named after the build folder, so that runs in other build folders never
# share or stop it. The name stays the same from run to run: JACK takes back the registration of a
# server of the same name that ended abnormally, while stale ones of other names would count against
# its limit of eight servers. The JACK tests must not skip here.
build_id=$(cd "$build" && pwd | cksum | cut -d' ' -f1)
export JACK_DEFAULT_SERVER="ravazed-test-$build_id"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
export RAVAZED_REQUIRE_JACK=1
jack_pid=""
cleanup() {
  if [ -n "$jack_pid" ] && kill -0 "$jack_pid" 2>/dev/null; then
    kill "$jack_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$jack_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if command -v jackd >/dev/null 2>&1; then
  if ! pgrep -x 'jackd|jackdbus' >/dev/null 2>&1; then
    # No JACK server runs: what JACK keeps in shared memory is left over from servers that ended
    # abnormally (a killed run), and would stop a new server from registering.
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_db-* /dev/shm/jack_sem.* \
      /dev/shm/jack_ravazed-test-* 2>/dev/null || true
  fi
  jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 >"$build/jackd.log" 2>&1 &
  jack_pid=$!
  ready=""
  for _ in $(seq 1 50); do
    if jack_lsp >/dev/null 2>&1; then ready=1; break; fi
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "run-tests: the JACK server did not start; the JACK tests will fail. Its log:" >&2
    cat "$build/jackd.log" >&2 || true
  fi
else
  echo "run-tests: jackd is not installed; the JACK tests will fail" >&2
fi

# The tests on the JACK server (test suites named Jack...) run after the others, on a quiet machine:
# a JACK server on the dummy driver misses its cycles when every core is busy.
status=0
log="$build/ctest-summary.log"
: >"$log"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 -E '^Jack' | tee -a "$log" || status=$?
ctest --test-dir "$build" --output-on-failure --timeout 300 --no-tests=error -R '^Jack' | tee -a "$log" || status=$?

# One closing line for both runs.
read -r total failed < <(awk '/tests failed out of/ { f += $4; t += $NF } END { print t + 0, f + 0 }' "$log")
echo
echo "$((total - failed)) passed, $failed failed"
exit "$status"
