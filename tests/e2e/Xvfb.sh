# Sourced by the end-to-end scripts that need a screen. Needs run (the work folder), width and
# height set.
source "$(dirname "${BASH_SOURCE[0]}")/TimeLimit.sh"

# require_tools <tool>...: skips the test (status 77) when one of the programs is missing.
#
# open_screen_run <name>: a fresh work folder (run) holding a copy of the data folder (data)
# without the build's own files, logs and saves; goes there, starts one screen and points the
# client's display and drivers at it. The EXIT trap ends the client (pid) and the screens and
# removes the folder.
#
# Starts a virtual X screen named <name> (its log and display number go to
# $run/xvfb_<name>.txt and $run/display_<name>.txt), adds its server to xvfb_pids for the
# caller's cleanup and sets display to its name. Runs in the caller's shell, so the server it
# starts is the caller's to end.
start_xvfb() {
  local log="$run/xvfb_$1.txt" number="$run/display_$1.txt"
  # -noreset: by default the server resets when its last client leaves, and a client that
  # connects during the reset (the next client after one has ended) can wait for ever for the
  # server's greeting.
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset >"$log" 2>&1 3>"$number" &
  local xpid=$!
  xvfb_pids="$xvfb_pids $xpid"
  for _ in $(seq "$(time_limit 500)"); do
    [ -s "$number" ] && break
    kill -0 "$xpid" 2>/dev/null || { echo "Xvfb did not start" >&2; cat "$log" >&2; exit 1; }
    sleep 0.01
  done
  display=":$(head -n1 "$number" | tr -d '[:space:]')"
  [ "$display" != ":" ] || { echo "Xvfb named no display" >&2; cat "$log" >&2; exit 1; }
  # The virtual screen has no session bus. Without an address the bus library of a client on
  # this screen would start one by forking the client at its start-up: in the sanitizer build
  # while its picture decoders allocate (the allocator, locked by them at that moment, hangs the
  # forked child and the start-up with it), and in any build it can wait on the bus daemon an
  # earlier client on the screen left behind.
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/no-session-bus"
}

require_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (tools/setup.sh installs it)"
      exit 77
    fi
  done
}

close_screen_run() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  for x in $xvfb_pids; do kill "$x" 2>/dev/null || true; done
  rm -rf "$run"
}

open_screen_run() {
  run=$(mktemp -d "/tmp/brask-$1-XXXXXX")
  xvfb_pids="" pid=""
  trap close_screen_run EXIT
  cp -r "$data"/. "$run"/
  rm -rf "$run/CMakeFiles" "$run/cmake_install.cmake" "$run/logfile.txt" "$run/save" "$run/saveMP"
  cd "$run"
  start_xvfb screen
  export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# wait_for_log <text> [n]: waits (at most two minutes times the build's time factor) until the
# client's log (logfile.txt of the work folder) has a line beginning with the text (n such
# lines, default 1; log_lines counts them: a script may count otherwise); ends the script when
# the client (pid) ends or the time runs out, showing its log and output.
# The two minutes are of the wall clock: under load a look at the log takes longer than its
# pause, and a count of looks would wait many times as long before it shows anything.
log_lines() { grep -c "^$1" logfile.txt; }
wait_for_log() {
  local deadline=$((SECONDS + $(time_limit 120)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -f logfile.txt ] && [ "$(log_lines "$1")" -ge "${2:-1}" ]; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  echo "the client did not log '$1'"
  cat logfile.txt stdout.txt 2>/dev/null || true
  exit 1
}

# start_client: starts the client program ($client) in the work folder with a fresh log, its
# output in stdout.txt, and sets pid; returns once its inputs exist and the menu level has
# faded in (a few frames more settle the picture).
start_client() {
  rm -f logfile.txt
  test_frame_rate
  "$client" >stdout.txt 2>&1 &
  pid=$!
  wait_for_log "Inputs created"
  # The menu level's last loading step (slow builds take seconds for it), then its fade-in; a
  # few frames more settle the picture.
  wait_for_log "Light map calculated"
  sleep 3
}

# end_client [<output>]: ends the client (pid) with SIGTERM and waits for it; ends the script,
# showing the client's output (default stdout.txt), when it does not end within a minute or
# ends with a failure status.
end_client() {
  kill -TERM "$pid"
  if ! wait_for_end; then
    echo "the client did not end after SIGTERM"
    exit 1
  fi
  wait "$pid" || { echo "the client ended with status $?"; cat "${1:-stdout.txt}"; exit 1; }
  pid=""
}

# wait_for_end: waits (at most a minute, times the build's time factor) until the client
# (pid) has ended; fails when it has not.
wait_for_end() {
  for _ in $(seq "$(time_limit 600)"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}

# log_has_none <pattern> <what> [<log>...]: sets failed=1 and shows them when a log (default
# logfile.txt) has lines matching the extended regular expression; no_warnings [<log>...]:
# so for the lines that begin with "Warning".
log_has_none() {
  local pattern=$1 what=$2 log
  shift 2
  for log in "${@:-logfile.txt}"; do
    if grep -E -q "$pattern" "$log"; then
      echo "the run logged $what:"
      grep -E "$pattern" "$log"
      failed=1
    fi
  done
}
no_warnings() { log_has_none "^Warning" warnings "$@"; }
