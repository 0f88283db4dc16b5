#!/usr/bin/env bash
# Installs what is missing, builds the tree three times in parallel (plain; AddressSanitizer with
# UndefinedBehaviorSanitizer, which also holds the fuzz targets; ThreadSanitizer), runs the unit
# tests of every build, runs each fuzz target for a short fixed time, and last, on a quiet machine,
# the tests that use real MIDI ports on a JACK server of our own (dummy driver). Ends with one line
# "N passed, N failed" and the time of each stage.
#
#   RAVAZED_VARIANTS      builds to make and test (default "plain asan tsan")
#   RAVAZED_FUZZ_SECONDS  time per fuzz target (default 20; 0 skips fuzzing)
#   BUILD_DIR             the plain build folder (default build); the others are <it>-asan, <it>-tsan
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/install-deps.sh

plain=${BUILD_DIR:-build}
read -r -a variants <<<"${RAVAZED_VARIANTS:-plain asan tsan}"
fuzz_seconds=${RAVAZED_FUZZ_SECONDS:-20}
cores=$(nproc)
status=0
summary="$plain/run-tests-summary.log"   # "tests failed out of" lines of every test run
stages=()                                # "name seconds" of every stage, in order

has_variant() {
  local v
  for v in "${variants[@]}"; do [ "$v" = "$1" ] && return 0; done
  return 1
}
folder_of() {
  case $1 in
    plain) echo "$plain" ;;
    *) echo "$plain-$1" ;;
  esac
}
stage() {  # stage NAME COMMAND...: runs the command, keeps its time, notes a failure
  local name=$1 start=$SECONDS
  shift
  "$@" || status=1
  stages+=("$name $((SECONDS - start))")
}

# ---- Builds -------------------------------------------------------------------------------------
# Each build folder holds the whole tree, so code added later is checked without further edits.
# The debug information is what failures and sanitizer reports need (functions, files and lines):
# the full one makes every compile and link markedly slower. clang's builds link with lld.
# Each target's files are compiled in batches of 16 (a unity build): the headers they share are read
# once per batch, which nearly halves the processor time of the builds (the plain one: 1,100 s to 630 s).
unity_flags=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
# (g++ takes a file of a batch for a header, and would warn of every test fixture in an anonymous
# namespace.)
gcc_flags=("${unity_flags[@]}" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG -Wno-subobject-linkage")
clang_flags=("${unity_flags[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG")
command -v ld.lld >/dev/null 2>&1 &&
  clang_flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)
configure_plain() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${gcc_flags[@]}"
}
configure_asan() {
  if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${clang_flags[@]}" \
      -DRAVAZED_SANITIZE=address -DRAVAZED_FUZZ=ON -DRAVAZED_BUILD_BENCH=OFF
  else
    echo "run-tests: clang is missing; AddressSanitizer build with g++ and no fuzz targets" >&2
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${gcc_flags[@]}" -DRAVAZED_SANITIZE=address \
      -DRAVAZED_BUILD_BENCH=OFF
  fi
}
configure_tsan() {
  local flags=("${gcc_flags[@]}")
  command -v clang++ >/dev/null 2>&1 && flags=("${clang_flags[@]}")
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
    -DRAVAZED_SANITIZE=thread -DRAVAZED_BUILD_BENCH=OFF
}
build_variant() {  # build_variant VARIANT: configures (once) and builds, output in <folder>/build.log
  local dir
  dir=$(folder_of "$1")
  mkdir -p "$dir"
  # The build runs its own tools (panel art, panel descriptions), checked like the tests.
  { [ -f "$dir/build.ninja" ] || "configure_$1" "$dir"; } >"$dir/build.log" 2>&1 &&
    env $(sanitizer_env "$1") cmake --build "$dir" --parallel "$cores" >>"$dir/build.log" 2>&1
}
build_all() {  # all variants at once: the plain build does not wait for the slower ones
  local pids=() v failed=0
  for v in "${variants[@]}"; do
    build_variant "$v" &
    pids+=("$!:$v")
  done
  local p
  for p in "${pids[@]}"; do
    if ! wait "${p%%:*}"; then
      echo "run-tests: the ${p#*:} build failed; the end of $(folder_of "${p#*:}")/build.log:" >&2
      tail -n 40 "$(folder_of "${p#*:}")/build.log" >&2
      failed=1
    fi
  done
  return $failed
}

# ---- Unit tests ---------------------------------------------------------------------------------
# Sanitizer settings: every report fails the test; suppressions name only what is not ours.
sanitizer_env() {
  case $1 in
    asan) echo "ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" ;;
    tsan) echo "TSAN_OPTIONS=suppressions=$root/tools/sanitizers/tsan.supp:second_deadlock_stack=1" ;;
  esac
}
ctest_variant() {  # ctest_variant VARIANT KIND CTEST-ARGS...
  local v=$1 log="$(folder_of "$1")/ctest-$1-$2.log"
  shift 2
  echo "== $v: ctest $*"
  env $(sanitizer_env "$v") ctest --test-dir "$(folder_of "$v")" --output-on-failure --timeout 300 "$@" >"$log" 2>&1
  local rc=$?
  grep -E "tests passed|tests failed out of|Failed|\*\*\*" "$log" | sed 's/^/   /' | tail -n 25
  grep "tests failed out of" "$log" >>"$summary" || true
  return $rc
}
unit_tests() {  # the tests that need no JACK server
  ctest_variant "$1" unit --parallel "$cores" -E '^Jack'
}
# One at a time, on a quiet machine (a JACK server on the dummy driver misses cycles when every core is
# busy), each on a server and a metadata store of its own: what one test leaves behind (a client that
# ended abnormally, a stalled graph, locks in the store) cannot fail the tests after it.
#
# The synchronous server can stall on its own when clients come and go quickly on a starved machine:
# a cycle waits seconds for a client that is leaving ("ProcessWriteSlaves error" in its log). Most
# often it does not recover: every later cycle waits out its time-out, and the server refuses
# activations and drops messages for as long as it runs, so what a test does from then on tests the
# server, not us. A test still running some seconds after its server stalled is stopped; a test that
# failed or was stopped while its server stalled runs again on a fresh server, a few times at most;
# every stall is printed. A test that fails on a server that did not stall, or whose server stalls
# every time, fails the run.
stall_grace=20   # seconds a test may go on after its server stalled, to finish if the server recovers
stall_runs=6     # runs of a test on fresh servers before its stalls fail the run
stall_reruns=20  # reruns after stalls in one build's JACK tests, so that a machine on which the server
                 # always stalls ends the stage in its time
server_stalled() { grep -qE "Process(Write|Read)Slaves error" "$plain/jackd.log" 2>/dev/null; }
jack_run_one() {  # jack_run_one VARIANT NUMBER: one JACK test on a fresh server, its output added to the log
  local dir rc=0 pid stalled_at=""
  dir=$(folder_of "$1")
  start_jack
  # A session of its own, so that a stopped test goes with its ctest.
  setsid env $(sanitizer_env "$1") ctest --test-dir "$dir" --output-on-failure --timeout 300 -I "$2,$2" >>"$log" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$stalled_at" ] && server_stalled; then stalled_at=$SECONDS; fi
    if [ -n "$stalled_at" ] && [ $((SECONDS - stalled_at)) -ge "$stall_grace" ]; then
      echo "-- stopped: its JACK server stalled ${stall_grace} s ago" >>"$log"
      kill -TERM -- "-$pid" 2>/dev/null || true
      sleep 2
      kill -KILL -- "-$pid" 2>/dev/null || true
      break
    fi
    sleep 0.5
  done
  wait "$pid" || rc=$?
  if [ "$rc" -ne 0 ]; then
    { echo "-- the end of the JACK server's log:"; tail -n 40 "$plain/jackd.log"; } >>"$log" 2>/dev/null || true
  fi
  stop_jack
  return $rc
}
jack_tests() {
  local v=$1 dir log n name run numbers=() failed=0 reruns=0
  dir=$(folder_of "$v")
  log="$dir/ctest-$v-jack.log"
  echo "== $v: ctest -R ^Jack, each test on a fresh JACK server"
  local -A names=()
  while read -r n name; do
    numbers+=("$n")
    names[$n]=$name
  done < <(ctest --test-dir "$dir" -N -R '^Jack' | sed -n 's/^ *Test *#\([0-9]*\): *\([^ ]*\).*/\1 \2/p')
  : >"$log"
  if [ "${#numbers[@]}" -eq 0 ]; then
    echo "   no JACK tests found" | tee -a "$log"
    echo "0% tests passed, 1 tests failed out of 1" >>"$summary"
    return 1
  fi
  for n in "${numbers[@]}"; do
    for run in $(seq 1 "$stall_runs"); do
      if jack_run_one "$v" "$n"; then
        [ "$run" -gt 1 ] && echo "   ${names[$n]} passed on a fresh server" | tee -a "$log"
        break
      fi
      if ! server_stalled; then
        failed=$((failed + 1))
        break
      fi
      if [ "$run" -eq "$stall_runs" ] || [ "$reruns" -ge "$stall_reruns" ]; then
        echo "   ${names[$n]}: its JACK server stalled in each of its $run runs (reruns of the stage: $reruns)" | tee -a "$log"
        failed=$((failed + 1))
        break
      fi
      reruns=$((reruns + 1))
      echo "   ${names[$n]} failed or was stopped while its JACK server stalled; once more on a fresh server" | tee -a "$log"
    done
  done
  grep -E "\*\*\*" "$log" | sed 's/^/   /' | tail -n 25
  local total=${#numbers[@]}
  local line="$(( (total - failed) * 100 / total ))% tests passed, $failed tests failed out of $total"
  echo "   $line" | tee -a "$log"
  echo "$line" >>"$summary"
  [ "$failed" -eq 0 ]
}

# ---- Fuzzing ------------------------------------------------------------------------------------
fuzz_targets() {
  local log="$(folder_of asan)/fuzz-summary.log"
  # The stage runs alone: a target on every core.
  FUZZ_JOBS=${FUZZ_JOBS:-$cores} FUZZ_BUILD_DIR="$(folder_of asan)" bash tools/run-fuzz.sh "$fuzz_seconds" | tee "$log"
  local rc=${PIPESTATUS[0]}
  # Each target counts as one test in the closing line.
  local total failed
  total=$(grep -cE "passed: |FAILED" "$log" || true)
  failed=$(grep -c "FAILED" "$log" || true)
  echo "fuzz targets: $failed tests failed out of $total" >>"$summary"
  return $rc
}

# ---- JACK server --------------------------------------------------------------------------------
# A server of our own, named after the plain build folder, so that runs in other folders never share
# or stop it. The name stays the same from run to run: JACK takes back the registration of a server
# of the same name that ended abnormally, while stale ones of other names would count against its
# limit of eight servers. The JACK tests must not skip here.
#
# The server runs synchronously (-S): each cycle waits until every client has finished. In the
# default asynchronous mode a client that misses its cycle (a slow machine, a sanitizer build) reads
# a MIDI buffer while its writer already fills it for the next cycle, and receives messages twice,
# mixed or not at all.
jack_pid=""
stop_jack() {
  if [ -n "$jack_pid" ] && kill -0 "$jack_pid" 2>/dev/null; then
    kill "$jack_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$jack_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
  fi
  jack_pid=""
}
# No JACK server runs: what JACK keeps in shared memory is left over from servers and clients that
# ended (abnormally or not), and would stop a new server from registering. The per-user metadata
# store (jack_db-*) keeps locks of every client process that did not close it, and fails every JACK
# program once it is full.
clear_jack_store() {
  if ! pgrep -x 'jackd|jackdbus' >/dev/null 2>&1; then
    rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]* /dev/shm/jack_db-* /dev/shm/jack_sem.* \
      /dev/shm/jack_ravazed-test-* 2>/dev/null || true
  fi
}
start_jack() {
  export RAVAZED_REQUIRE_JACK=1
  if ! command -v jackd >/dev/null 2>&1; then
    echo "run-tests: jackd is not installed; the JACK tests will fail" >&2
    return 0
  fi
  clear_jack_store
  jackd -S -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 >"$plain/jackd.log" 2>&1 &
  jack_pid=$!
  local ready=""
  for _ in $(seq 1 100); do
    if jack_lsp >/dev/null 2>&1; then ready=1; break; fi
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "run-tests: the JACK server did not start; the JACK tests will fail. Its log:" >&2
    cat "$plain/jackd.log" >&2 || true
  fi
}
trap stop_jack EXIT
trap 'exit 130' INT TERM

# ---- The run ------------------------------------------------------------------------------------
mkdir -p "$plain"
: >"$summary"
# Every JACK client of the run, the unit tests' included, looks for our server only, and never starts
# one. It runs only for the JACK tests: without it the unit tests open no JACK ports (the host
# program's tests open none when there is no ALSA), so they neither wait on it nor wear its store.
build_id=$(cd "$plain" && pwd | cksum | cut -d' ' -f1)
export JACK_DEFAULT_SERVER="ravazed-test-$build_id"
export JACK_NO_START_SERVER=1
export JACK_NO_AUDIO_RESERVATION=1
stage "build (${variants[*]} in parallel)" build_all
clear_jack_store
for v in "${variants[@]}"; do stage "unit tests $v" unit_tests "$v"; done
if has_variant asan && [ "$fuzz_seconds" -gt 0 ] && ls "$(folder_of asan)"/tests/fuzz/fuzz_* >/dev/null 2>&1; then
  stage "fuzz targets (${fuzz_seconds} s each)" fuzz_targets
fi
for v in "${variants[@]}"; do stage "JACK tests $v" jack_tests "$v"; done

# One closing line for every run, and the time of each stage.
read -r total failed < <(awk '/tests failed out of/ { f += $(NF-5); t += $NF } END { print t + 0, f + 0 }' "$summary")
echo
echo "Stages:"
for s in "${stages[@]}"; do printf '  %-40s %5s s\n' "${s% *}" "${s##* }"; done
echo "  total                                    $SECONDS s"
echo
echo "$((total - failed)) passed, $failed failed"
exit "$status"
