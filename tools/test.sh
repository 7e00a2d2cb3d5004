#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test in both configurations:
# the optimised build, and the build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
for config in release asan; do
  tools/build.sh "$config"
  dir=build; [ "$config" = asan ] && dir=build-asan
  echo "=== tests: $config ==="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan.supp":print_suppressions=0 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
# A short run of every fuzz target (clang, build-fuzz/): a parser that crashes, leaks or hangs
# on its seeds or on what ten seconds of fuzzing make of them fails the run. The targets run
# side by side, one per core.
echo "=== fuzz smoke ==="
FUZZ_JOBS=${FUZZ_JOBS:-$jobs} tools/fuzz.sh 10
