#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test in both configurations:
# the optimised build, and the build under AddressSanitizer and UndefinedBehaviorSanitizer,
# which holds the fuzz targets too; a short run of each fuzz target ends it.
#
# The sanitizer build runs while the release tests run, at the lowest CPU priority: it takes
# what the tests leave of the cores (many tests wait on timers, sockets and child programs)
# and the tests keep theirs. Its output goes to <build dir>/build.log, shown if it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)

# Starts "tools/build.sh asan" in the background at nice 19.
background_build() {
  local dir=$1; shift
  mkdir -p "$dir"
  nice -n 19 "$@" >"$dir/build.log" 2>&1 &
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

tools/build.sh release
background_build build-asan tools/build.sh asan
status=0
run_tests release build || status=$?
wait_build build-asan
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
fuzz_status=0
wait "$fuzz_pid" || fuzz_status=$?
echo "=== fuzz smoke ==="
cat build-asan/fuzz.log
[ "$status" -eq 0 ] || exit "$status"
exit "$fuzz_status"
