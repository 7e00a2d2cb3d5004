#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (in the sanitizer build, build-asan/: clang with ASan
# and UBSan) and runs each for a bounded time, starting from its seeds in fuzz/corpus/<target>/.
# Fails when a target
# finds a crash, a leak or a timeout; the input that did it is kept in
# build-asan/run/<target>/ (crash-*, leak-*, timeout-*), the target's output in its log.txt.
#
#   tools/fuzz.sh [seconds-per-target] [target...]     (default 60 s, every target)
#   tools/fuzz.sh build                               (only build the targets)
#   FUZZ_JOBS=3 tools/fuzz.sh 600                     (three targets at a time)
#   FUZZ_FLAGS=-runs=1000000 tools/fuzz.sh 1800       (more libFuzzer flags: stop at a count)
#   FUZZ_FLAGS="-runs=1000000 -fork=6" tools/fuzz.sh 3600 config_file
#                                                     (six worker processes; their runs add up)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}
dir=build-asan

tools/build.sh asan fuzz_targets
[ "$seconds" = build ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

# A small quarantine keeps the many short-lived buffers of a run from costing page faults.
export ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1 work="$PWD/$dir/run/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp fuzz/corpus/"$t"/* "$work/corpus/"
  local status=0
  (cd "$work" && "../../fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/" ${FUZZ_FLAGS:-} corpus >log.txt 2>&1) || status=$?
  # The closing figures: a single process's DONE line, or fork mode's last total.
  local done_line
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE|^#[0-9]+: cov:' "$work/log.txt" | tail -1 || true)
  if [ "$status" -ne 0 ]; then
    echo "FAIL $t (status $status): $(grep -m1 -E 'ERROR|SUMMARY|deadly' "$work/log.txt" || true)"
    ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null || true
    return 1
  fi
  echo "ok   $t: ${done_line:-no summary}"
}

failed=0
running=0
for t in "${targets[@]}"; do
  if [ ! -x "$dir/fuzz/fuzz_$t" ]; then
    echo "FAIL $t: no such target" >&2
    failed=1
    continue
  fi
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
