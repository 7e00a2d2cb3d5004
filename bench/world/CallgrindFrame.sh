#!/usr/bin/env bash
# Counts the instructions of one frame of the cellar fight (WorldRenderBench's BM_WorldFrames,
# ten frames of the same picture, with BRASK_BENCH_LEVEL=cellar) under callgrind and compares
# the count per frame with the stored figure in CallgrindFrame.txt: more than MARGIN percent
# (default 5) above or below it fails. Instruction counts do not depend on the machine's load,
# so this tracks the frame's cost where the timings cannot.
#   bench/world/CallgrindFrame.sh <build-bench folder> [--update]
# --update stores the count measured as the new figure. Not part of ctest (a run takes minutes).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: CallgrindFrame.sh <build-bench folder> [--update]}
update=${2:-}
stored=$here/CallgrindFrame.txt
margin=${MARGIN:-5}
bench=$build/bench/world/WorldRenderBench
[ -x "$bench" ] || { echo "no $bench (build with -DBRASK_BENCH=ON)"; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 2; }

out=$(mktemp -d /tmp/brask-callgrind-XXXXXX)
trap 'rm -rf "$out"' EXIT
# Only the benchmark's own loop is counted: the level's loading stays out.
BRASK_BENCH_LEVEL=cellar SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 \
  valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
  --toggle-collect='*BM_WorldFrames*' "$bench" --benchmark_filter='^BM_WorldFrames/' >"$out/run.txt" 2>&1 ||
  { cat "$out/run.txt"; exit 1; }
total=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$out/callgrind.out" | head -n1)
[ -n "$total" ] || { echo "callgrind wrote no summary"; cat "$out/run.txt"; exit 1; }
# A filter that matches no benchmark runs nothing and counts nothing: that is no figure.
[ "$total" -gt 0 ] || { echo "callgrind counted no instructions of BM_WorldFrames"; cat "$out/run.txt"; exit 1; }
frames=10
per_frame=$(( total / frames ))
echo "instructions per frame: $per_frame"
if [ "$update" = --update ]; then
  echo "$per_frame" >"$stored"
  echo "stored in $stored"
  exit 0
fi
expected=$(tr -d '[:space:]' <"$stored")
awk -v got="$per_frame" -v want="$expected" -v m="$margin" 'BEGIN {
  d = (got - want) * 100.0 / want
  printf "stored %d, %+.1f%% (at most %s%% either way)\n", want, d, m
  exit (d > m || d < -m)
}'
