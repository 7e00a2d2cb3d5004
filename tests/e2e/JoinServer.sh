#!/usr/bin/env bash
# Runs the real dedicated server and real game clients (headless) on copies of the staged
# demo data: each client's village script connects to the server over 127.0.0.1, one client
# after the other; each must take the server's level, its object checksums and sync data and
# its character, and the server must log each player as joined. All then end in order on
# SIGTERM, the clients first.
#   JoinServer.sh <Brask_server> <Brask> <data folder> <folder copied over the clients' data>
#                 <clients> <expected lines of each client> <expected server lines>
# The clients' village tick gets the server's port for "@PORT@" and the client's number for
# "@CLIENT@". E2E_SERVER_LEVEL names the server's level (levels\<name>\<name>.cfg; the village
# unless told), E2E_SERVER_OVERLAY a folder copied over the server's data,
# E2E_SERVER_TRAFFIC=1 has the server log its traffic, E2E_UNTIL a text that a line of every
# client's log must start with before the run ends (the game's course takes longer on a busy
# machine), E2E_SETTLE the seconds the game runs after the last join, or after E2E_UNTIL was
# met (1), E2E_KEEP_RUN keeps the run's folders.
# The expected lines must appear in each log in this order (other lines may come between); a
# line starting with "~" matches a log line that begins with the rest, one with "/" a log line that
# the rest matches whole as an extended regular expression, one with "!" must not appear.
set -euo pipefail
server=$1 client=$2 data=$3 overlay=$4 clients=$5 client_expected=$6 server_expected=$7

run=$(mktemp -d /tmp/brask-join-XXXXXX)
server_pid= client_pids=
cleanup() {
  for pid in $client_pids $server_pid; do kill -KILL "$pid" 2>/dev/null || true; done
  if [ -n "${E2E_KEEP_RUN:-}" ]; then echo "run kept in $run"; else rm -rf "$run"; fi
}
trap cleanup EXIT
sides="server"
for n in $(seq "$clients"); do sides="$sides client$n"; done
for side in $sides; do
  mkdir -p "$run/$side"
  cp -r "$data"/. "$run/$side"/
  rm -rf "$run/$side/CMakeFiles" "$run/$side/cmake_install.cmake" "$run/$side/logfile.txt" "$run/$side/serverlog.txt"
done

# Ports of this run: the server's TCP port and its data ports above it, one for each client.
. "$(dirname "$0")/ports.sh"
. "$(dirname "$0")/TimeLimit.sh"
port=$(pick_port 21000 1500 5)
level=${E2E_SERVER_LEVEL:-village}
printf 'Level="levels\\%s\\%s.cfg"\nListenPort=%d\nDataPort=%d\nBroadcastPortLocal=0\n' \
  "$level" "$level" "$port" "$((port + 1))" >"$run/server/cfg/server.cfg"
# E2E_SERVER_OVERLAY: a folder copied over the server's data.
if [ -n "${E2E_SERVER_OVERLAY:-}" ]; then cp -r "$E2E_SERVER_OVERLAY"/. "$run/server"/; fi
# E2E_SERVER_TRAFFIC=1: the server logs its traffic.
if [ "${E2E_SERVER_TRAFFIC:-0}" = 1 ]; then printf '\nLogNetworkTraffic=1\n' >>"$run/server/cfg/game.cfg"; fi
for n in $(seq "$clients"); do
  cp -r "$overlay"/. "$run/client$n"/
  sed -i "s/@PORT@/$port/; s/@CLIENT@/$n/" "$run/client$n/levels/village/tick.txt"
done

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
(cd "$run/server" && exec "$server" </dev/null >console.txt 2>&1) &
server_pid=$!

# Waits up to a generous minute (times the build's time factor) for a log to hold a line that starts with the text.
wait_for_line() {
  local log=$1 start=$2 pid=$3
  local deadline=$((SECONDS + $(time_limit 60)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -f "$log" ] && start=$start awk 'index($0, ENVIRON["start"]) == 1 { found = 1 } END { exit !found }' "$log" &&
      return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.01
  done
  return 1
}
show() { for f in "$run"/server/serverlog.txt "$run"/server/console.txt "$run"/client*/logfile.txt; do
  echo "--- $f"; cat "$f" 2>/dev/null || true; done; }

if ! wait_for_line "$run/server/serverlog.txt" "Running main loop" "$server_pid"; then
  echo "the server did not reach its main loop"; show; exit 1
fi
# Each client joins once the one before it is in the game.
joined() { grep -c -F "Player 'Avatar' joined successfully" "$run/server/serverlog.txt" || true; }
for n in $(seq "$clients"); do
  test_frame_rate "$run/client$n"
  (cd "$run/client$n" && exec "$client" >stdout.txt 2>&1) &
  client_pids="$client_pids $!"
  deadline=$((SECONDS + $(time_limit 60)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(joined)" -ge "$n" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.01
  done
  if [ "$(joined)" -lt "$n" ]; then echo "the server did not log player $n as joined"; show; exit 1; fi
done
# The last client has its character once the server has sent it; with E2E_UNTIL every client
# then waits for its line; a second (E2E_SETTLE seconds) settles the game.
if [ -n "${E2E_UNTIL:-}" ]; then
  for n in $(seq "$clients"); do
    if ! wait_for_line "$run/client$n/logfile.txt" "$E2E_UNTIL" "$server_pid"; then
      echo "client $n did not log '$E2E_UNTIL'"; show; exit 1
    fi
  done
fi
sleep "${E2E_SETTLE:-1}"

# Ends one program with SIGTERM; its exit status must be 0 within a minute.
stop() {
  local pid=$1 name=$2
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq "$(time_limit 600)"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "the $name did not end"; show; exit 1; fi
  set +e; wait "$pid"; local status=$?; set -e
  if [ "$status" -ne 0 ]; then echo "the $name ended with status $status"; show; exit 1; fi
}
for pid in $client_pids; do stop "$pid" client; done
client_pids=
stop "$server_pid" server
server_pid=

# The expected lines in order, each matched against a log's lines without the time suffix.
check() {
  local log=$1 expected=$2
  sed -E 's/\(Time:[0-9.]+, free sysmem:-?[0-9]+\)$//' "$log" >"$log.plain"
  local line=0 found
  while IFS= read -r want; do
    [ -z "$want" ] && continue
    if [ "${want:0:1}" = "!" ]; then
      if grep -q -F -x -- "${want:1}" "$log.plain"; then echo "unexpected in $log: '${want:1}'"; show; exit 1; fi
      continue
    fi
    # "~" starts a line that the log's line begins with (values that differ from run to run follow).
    if [ "${want:0:1}" = "~" ]; then
      found=$(tail -n +"$((line + 1))" "$log.plain" | start=${want:1} awk 'index($0, ENVIRON["start"]) == 1 { print NR; exit }' || true)
    elif [ "${want:0:1}" = "/" ]; then
      found=$(tail -n +"$((line + 1))" "$log.plain" | grep -n -m1 -E -x -- "${want:1}" | cut -d: -f1 || true)
    else
      found=$(tail -n +"$((line + 1))" "$log.plain" | grep -n -m1 -F -x -- "$want" | cut -d: -f1 || true)
    fi
    if [ -z "$found" ]; then echo "missing or out of order in $log: '$want'"; show; exit 1; fi
    line=$((line + found))
  done <"$expected"
}
# A client expectation naming "%d" is one file per client, by its number.
for n in $(seq "$clients"); do
  # shellcheck disable=SC2059
  case "$client_expected" in *%d*) expected_of_client=$(printf "$client_expected" "$n") ;; *) expected_of_client=$client_expected ;; esac
  check "$run/client$n/logfile.txt" "$expected_of_client"
done
check "$run/server/serverlog.txt" "$server_expected"
echo "ok: $clients clients joined the server"
