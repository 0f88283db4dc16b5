#!/usr/bin/env bash
# Installs what is missing, builds everything in parallel and runs the whole test suite, with a JACK
# server on the dummy driver for the tests that use real MIDI ports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

jack_pid=""
if command -v jackd >/dev/null 2>&1 && ! pgrep -x jackd >/dev/null 2>&1; then
  export JACK_NO_AUDIO_RESERVATION=1
  jackd -r -d dummy -r 48000 -p 256 >"$build/jackd.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 1 50); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
cleanup() { [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null || true; }
trap cleanup EXIT

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
