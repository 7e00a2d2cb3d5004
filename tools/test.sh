#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test in both configurations:
# the optimised build, and the build under AddressSanitizer and UndefinedBehaviorSanitizer,
# which holds the fuzz targets too; a short run of each fuzz target ends it.
#
# The sanitizer build starts with the optimised one and goes on while the release tests run,
# at the lowest CPU priority: it takes what the optimised build and then the tests leave of
# the cores (links, the build's last long sources, tests that wait on timers, sockets and
# child programs), and they keep theirs. Its output goes to <build dir>/build.log, shown if
# it fails. The sanitizer build's tests have limits several times longer (its
# BRASK_TEST_TIME_FACTOR, tests/CMakeLists.txt). The end tells each step's wall time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)

# Starts "tools/build.sh asan" in the background at nice 19.
background_build() {
  local dir=$1; shift
  mkdir -p "$dir"
  # The moment it ends (seconds since the start) goes to <build dir>/build.end for the times.
  (
    status=0
    nice -n 19 "$@" >"$dir/build.log" 2>&1 || status=$?
    echo "$SECONDS" >"$dir/build.end"
    exit "$status"
  ) &
  background_pid=$!
}
wait_build() {
  local dir=$1
  if ! wait "$background_pid"; then
    cat "$dir/build.log"
    echo "=== build in $dir failed ===" >&2
    exit 1
  fi
}
# intercept_tls_get_addr=0: the leak checker of GCC 12 read a dynamic TLS block of glibc
# 2.36 from a stale address and crashed after a passing test (seen after the start menu's
# tests); without the interception it does not scan those blocks.
run_tests() {
  local config=$1 dir=$2
  echo "=== tests: $config ==="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan.supp":print_suppressions=0 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

# took <step> [seconds]: the minutes and seconds since the command started at the end of the
# step (now, unless told).
times=()
took() {
  local at=${2:-$SECONDS}
  times+=("$(printf '%-14s %3d:%02d' "$1" $((at / 60)) $((at % 60)))")
}
show_times() {
  echo "=== wall time at the end of each step (min:s) ==="
  printf '%s\n' "${times[@]}"
}
trap show_times EXIT

background_build build-asan tools/build.sh asan
tools/build.sh release
took "build release"
status=0
run_tests release build || status=$?
took "tests release"
wait_build build-asan
took "build asan" "$(cat build-asan/build.end)"
[ "$status" -eq 0 ] || exit "$status"

# A short run of every fuzz target (built in build-asan/): a parser that crashes, leaks or
# hangs on its seeds or on what ten seconds of fuzzing make of them fails the run. The targets
# run side by side, one per core, beside the sanitizer tests at the lowest CPU priority: they
# take the time the tests leave (the tests wait on timers, sockets and child programs), so an
# input gets a minute before it counts as a hang instead of ten seconds.
nice -n 19 env FUZZ_JOBS="${FUZZ_JOBS:-$jobs}" FUZZ_FLAGS="-timeout=60 ${FUZZ_FLAGS:-}" tools/fuzz.sh 10 \
  >build-asan/fuzz.log 2>&1 &
fuzz_pid=$!
run_tests asan build-asan || status=$?
took "tests asan"
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
took "fuzz smoke"
echo "=== fuzz smoke ==="
cat build-asan/fuzz.log
[ "$status" -eq 0 ] || exit "$status"
exit "$fuzz_status"
