#!/usr/bin/env bash
# Termination signals at many moments of the client's start-up, each run several times: every
# run must end in order (RunClient.sh's quit mode: status 0 and the expected log lines).
#   QuitDuringStartUp.sh <Brask> <data folder> <expected lines> <runs per moment>
#                        [--config <game.cfg replacement | folder>] <line>...
# Each moment is the first log line starting with <line>; the client gets two SIGTERMs in a
# row right after it, as a signal to the process and to its group gives.
set -euo pipefail
here=$(dirname "$0")
client=$1 data=$2 expected=$3 runs=$4
shift 4
config=
if [ "${1:-}" = --config ]; then
  config=$2
  shift 2
fi
result=$(mktemp /tmp/brask-e2e-result-XXXXXX)
trap 'rm -f "$result"' EXIT
for line in "$@"; do
  for run in $(seq "$runs"); do
    if ! "$here/RunClient.sh" "$client" "$data" "$expected" "quit2@$line" $config >"$result" 2>&1; then
      echo "run $run, signals after '$line':"; cat "$result"
      exit 1
    fi
  done
  echo "ok: $runs runs, signals after '$line'"
done
