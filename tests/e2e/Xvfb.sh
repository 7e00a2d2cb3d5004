# Sourced by the end-to-end scripts that need a screen. Needs run (the work folder), width and
# height set.
#
# Starts a virtual X screen named <name> (its log and display number go to
# $run/xvfb_<name>.txt and $run/display_<name>.txt), adds its server to xvfb_pids for the
# caller's cleanup and sets display to its name. Runs in the caller's shell, so the server it
# starts is the caller's to end.
start_xvfb() {
  local log="$run/xvfb_$1.txt" number="$run/display_$1.txt"
  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp >"$log" 2>&1 3>"$number" &
  local xpid=$!
  xvfb_pids="$xvfb_pids $xpid"
  for _ in $(seq 500); do
    [ -s "$number" ] && break
    kill -0 "$xpid" 2>/dev/null || { echo "Xvfb did not start" >&2; cat "$log" >&2; exit 1; }
    sleep 0.01
  done
  display=":$(head -n1 "$number" | tr -d '[:space:]')"
  [ "$display" != ":" ] || { echo "Xvfb named no display" >&2; cat "$log" >&2; exit 1; }
}
