#!/usr/bin/env bash
# Hosting and joining through the real start menu, in two real clients on two virtual X screens
# (Xvfb), driven with xdotool as players drive them. Client A (no test character) goes from the
# main page to multiplayer, makes a multiplayer character with a typed name and Return, and
# presses start on the multiplayer page with the host window: the menu starts the real
# dedicated server as a child and A joins it. Client B, in a data folder of its own, goes the
# same way to the multiplayer page, opens the join window, where the server's announcement
# over 127.0.0.1 lists the game (compared with a stored screenshot), and presses start: B joins
# the listed server. Then both play together:
# - each sees the other in its network player list (screenshots of the lists);
# - A opens the chat's input with Tab, types a line and sends it with Return; B's chat shows it
#   (screenshot);
# - A's hero walks off the start by a click on the ground; the server's test tick (the data
#   overlay <stored>/server, copied into A's folder, where the server runs) takes both players
#   down to the cellar in place of the long walk to the stairs and puts both heroes beside the
#   High Cultist, his health lowered; both players fight him with the attack key E, the cursor
#   on him in their own screens, until he falls, which both clients see;
# - B asks for the last checkpoint by its pause menu: the server runs its checkpoint-load
#   script and revives both heroes beside the cellar's start;
# - B leaves by its pause menu's exit (through the exit slide show, status 0); the server logs
#   the leave, A's list empties (screenshot) and A plays on: its next chat line comes back.
# Then A is ended, and with its host the server ends. The three logs (serverlog.txt in A's
# folder and both clients' logfile.txt) must hold the stored lines (<stored>/server.txt,
# client_a.txt, client_b.txt; see LogLines.sh) and no warning or error beyond the known ones
# of <stored>/known_warnings.txt.
#   HostAndJoinMenu.sh <Brask> <Brask_server> <data folder> <stored folder>
# The screens are as large as the client's window (1024 x 768), so a screen is the window.
#
# The picture: pixels whose colours differ by more than E2E_SCREENSHOT_FUZZ (default 8%) count
# as different; more than E2E_SCREENSHOT_TOLERANCE of them (default 1% of the pixels) fail the
# test. A failing run writes the image it got and the difference into the working folder:
# <name>.got.png and <name>.diff.png. E2E_UPDATE_SCREENSHOTS=1 stores the image got:
#   E2E_UPDATE_SCREENSHOTS=1 ctest --test-dir build -R e2e.ClientHostsAGameAndASecondClientJoinsFromTheMenu
# E2E_KEEP_RUN=1 keeps the run's folders.
#
# Without Xvfb, xdotool, xwd or ImageMagick the test is skipped (status 77).
set -euo pipefail
client=$1 server=$2 data=$3 stored=$4
width=1024 height=768
source "$(dirname "$0")/ScreenRun.sh"
picture_settings 1
require_tools Xvfb xdotool xwd convert compare
# The menu starts the server program that lies beside the client or in the build tree.
[ -x "$(dirname "$client")/Brask_server" ] || [ -x "$(dirname "$client")/../server/Brask_server" ] || {
  echo "no Brask_server beside $client or in its build tree (given: $server)"; exit 1; }

out=$PWD
run=$(mktemp -d /tmp/brask-hostjoin-XXXXXX)
xvfb_pids="" pid_a="" pid_b="" group_a=""
cleanup() {
  # Client A's process group holds the dedicated server that its menu started.
  [ -n "$group_a" ] && kill -KILL -- "-$group_a" 2>/dev/null || true
  for pid in $pid_a $pid_b $xvfb_pids; do kill -KILL "$pid" 2>/dev/null || true; done
  if [ -n "${E2E_KEEP_RUN:-}" ]; then echo "run kept in $run"; else rm -rf "$run"; fi
}
trap cleanup EXIT

# Ports of this run, away from the demo configuration's: the server's TCP port (and its data
# ports above it), its announcement's port, and each client's port for hearing announcements.
# Everything goes to 127.0.0.1.
. "$(dirname "$0")/ports.sh"
port=$(pick_port 28500 420 10)
for side in A B; do
  mkdir -p "$run/$side"
  cp -r "$data"/. "$run/$side"/
  rm -rf "$run/$side/CMakeFiles" "$run/$side/cmake_install.cmake" "$run/$side/logfile.txt" \
    "$run/$side/serverlog.txt" "$run/$side/save" "$run/$side/saveMP"
done
# The server's test ticks: the way down to the cellar and the fight there (see below).
cp -r "$stored/server"/. "$run/A"/
printf '\nserverPort=%d\nNetworkBroadcastIP="127.0.0.1"\nNetworkBroadcastPortRemote=%d\n' "$port" "$((port + 5))" |
  tee -a "$run/A/cfg/game.cfg" >>"$run/B/cfg/game.cfg"
printf 'NetworkBroadcastPortLocal=%d\n' "$((port + 7))" >>"$run/A/cfg/game.cfg"
printf 'LogNetworkTraffic=1\n' | tee -a "$run/A/cfg/game.cfg" >>"$run/B/cfg/game.cfg"
printf 'NetworkBroadcastPortLocal=%d\n' "$((port + 6))" >>"$run/B/cfg/game.cfg"
test_frame_rate "$run/A"
test_frame_rate "$run/B"
# The server runs in A's folder and reads its settings there; it announces itself to B.
sed -i -E "s/^ListenPort=.*/ListenPort=$port/; s/^DataPort=.*/DataPort=$((port + 1))/;
  s/^BroadcastPortLocal=.*/BroadcastPortLocal=$((port + 5))/; s/^BroadcastPortRemote=.*/BroadcastPortRemote=$((port + 6))/;
  s/^BroadcastInfoInterval=.*/BroadcastInfoInterval=1/" "$run/A/cfg/server.cfg"
for key in "ListenPort=$port" "BroadcastPortRemote=$((port + 6))" "BroadcastInfoInterval=1"; do
  grep -q -x "$key" "$run/A/cfg/server.cfg" || { echo "cfg/server.cfg of the data has no line for $key"; exit 1; }
done

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

start_xvfb A
display_a=$display
start_xvfb B
display_b=$display

show() {
  for f in "$run"/A/serverlog.txt "$run"/A/logfile.txt "$run"/A/stdout.txt "$run"/B/logfile.txt "$run"/B/stdout.txt; do
    echo "--- $f"; cat "$f" 2>/dev/null || true
  done
}
# Waits (at most two minutes of the wall clock) until the log has a line beginning with the
# text, while the program of the pid runs.
wait_for_log() {
  local log=$1 start=$2 pid=$3 deadline=$((SECONDS + $(time_limit 120)))
  while [ "$SECONDS" -lt "$deadline" ]; do
    [ -f "$log" ] && start=$start awk 'index($0, ENVIRON["start"]) == 1 { found = 1 } END { exit !found }' "$log" &&
      return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  echo "$log has no line '$start'"
  show
  exit 1
}

# The places of the buttons on the screen: the main page's multiplayer button, the
# multiplayer page's join button at the same place, and its start button.
multiplayer_x=512 multiplayer_y=$((height - 76)) start_x=830 start_y=$((height - 25))

# From the main page to the multiplayer page with a new multiplayer character of that name.
to_multiplayer_page() {
  go_to $multiplayer_x $multiplayer_y
  click
  xdotool type --delay 150 "$1"
  sleep 0.5
  press Return
  sleep 1
}

failed=0
# Client A hosts. It runs in a process group of its own, which the server it starts joins.
cd "$run/A"
export DISPLAY=$display_a
setsid "$client" >stdout.txt 2>&1 </dev/null &
pid_a=$!
for _ in $(seq "$(time_limit 100)"); do
  [ "$(ps -o pgid= -p "$pid_a" | tr -d ' ')" = "$pid_a" ] && break
  sleep 0.01
done
[ "$(ps -o pgid= -p "$pid_a" | tr -d ' ')" = "$pid_a" ] || { echo "client A has no process group of its own"; exit 1; }
group_a=$pid_a
wait_for_log logfile.txt "Inputs created" "$pid_a"
# The menu level fades in; a few frames more settle the picture.
sleep 3
to_multiplayer_page Hana
go_to $start_x $start_y
click
wait_for_log serverlog.txt "Running main loop" "$pid_a"
wait_for_log serverlog.txt "Player 'Hana' joined successfully" "$pid_a"
wait_for_log logfile.txt "Net: level synced" "$pid_a"
server_pid=$(pgrep -g "$group_a" -x Brask_server || true)
[ -n "$server_pid" ] || { echo "no dedicated server runs in client A's process group"; show; exit 1; }

# Client B joins the game listed in its join window.
cd "$run/B"
export DISPLAY=$display_b
"$client" >stdout.txt 2>&1 </dev/null &
pid_b=$!
wait_for_log logfile.txt "Inputs created" "$pid_b"
sleep 3
to_multiplayer_page Ivo
go_to $multiplayer_x $multiplayer_y
click
# The server announces itself every second; the list is read again every few seconds.
sleep 6
wait_for_screen "$display_b" host_and_join_list
check_screen "$display_b" host_and_join_list
go_to $start_x $start_y
click
wait_for_log "$run/A/serverlog.txt" "Player 'Ivo' joined successfully" "$server_pid"
wait_for_log logfile.txt "Net: level synced" "$pid_b"
wait_for_log logfile.txt "Level L1_Ship1.cfg loaded with hero at pos" "$pid_b"

# Both see each other in the network player list (each the other's portrait and name).
wait_for_log "$run/A/logfile.txt" "NetRec: add object Hero to objID 13" "$pid_a"
sleep 1
wait_for_screen "$display_a" host_and_join_players_a 160x110+0+34
check_screen "$display_a" host_and_join_players_a 160x110+0+34
check_screen "$display_b" host_and_join_players_b 160x110+0+34

# A chats: Tab opens the chat's input, Return sends the line, Tab closes the input; B's chat
# shows the line at the top of its screen for a few seconds.
export DISPLAY=$display_a
press Tab
sleep 0.3
xdotool type --delay 60 "Ready for the cellar?"
press Return
sleep 0.3
press Tab
wait_for_log "$run/B/logfile.txt" "NetRec: chat msg from Hana: Ready for the cellar?" "$pid_b"
check_screen "$display_b" host_and_join_chat 700x32+0+0

# A's hero walks up the road by a click on the ground; the server's test tick (data overlay
# "server") takes both players down to the cellar once it has left the start, in place of the
# long walk to the stairs; the cellar's tick puts their heroes on either side of the High
# Cultist (his health lowered to two strikes' worth, the cellar's other creatures sent behind
# the locked door), in place of the walk through the cellar.
click_at 512 200
wait_for_log "$run/A/serverlog.txt" "Script:e2e: the host's hero walked off" "$server_pid"
wait_for_log "$run/A/logfile.txt" "Level cellar.cfg loaded with hero at pos" "$pid_a"
wait_for_log "$run/B/logfile.txt" "Level cellar.cfg loaded with hero at pos" "$pid_b"

# Both players fight him, each in its own screen at once, as a player does: the cursor on him
# and E (the second attack key: the hero's active skill, Power Strike, on the creature under
# the cursor). The view follows the client's own hero, both views look the same way in the
# cellar, and the tick puts hero 12 south of the High Cultist (he stands left of the hero on
# the screen) and hero 13 north of him (right of it); which hero is whose changes from run to
# run, so each client's log tells it. The cursor points at his lower body, so that the point
# under it, which the hero turns to, lies by him (a cursor on his head points at the floor
# beyond him). The cursor is brought there while the heroes still stand at the cellar's
# start; once the client's log shows his health lowered (the same tick put the heroes before
# him) and the camera has followed the hero there, E is pressed, and pressed again while no
# strike (his health falling, in either client's log) comes within two seconds, until the
# client's log tells of his death. The players strike with the skill: the hero's bare-handed
# punch (the weapon attack) does not reach the High Cultist from where his size stops the hero.
fight_boss() {
  local side=$1 pid=$2 log=$run/$1/logfile.txt hero x
  hero=$(sed -n '/^Level cellar.cfg loaded/,$p' "$log" | grep -m1 -o '^NetRec: set mainchar to objID [0-9]*' | grep -o '[0-9]*$' || true)
  case $hero in
    12) x=428 ;;
    13) x=632 ;;
    *) echo "client $side's hero in the cellar is not 12 or 13: '$hero'"; return 1 ;;
  esac
  go_to "$x" 530
  local try hits waited deadline=$((SECONDS + $(time_limit 120)))
  until grep -q '^NetRec: SetHealth creature:5 health:3.0' "$log"; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null || { echo "client $side never saw the High Cultist's health lowered"; return 1; }
    sleep 0.05
  done
  sleep 0.2
  for try in $(seq 12); do
    hits=$(grep -c '^NetRec: SetHealth creature:5 ' "$log" || true)
    press e
    for waited in $(seq "$(time_limit 20)"); do
      grep -q '^NetRec: creature killed:5' "$log" && return 0
      [ "$(grep -c '^NetRec: SetHealth creature:5 ' "$log" || true)" -gt "$hits" ] && break
      kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
  done
  grep -q '^NetRec: creature killed:5' "$log"
}
(export DISPLAY=$display_a; fight_boss A "$pid_a") &
fight_a=$!
(export DISPLAY=$display_b; fight_boss B "$pid_b") &
fight_b=$!
wait "$fight_a" || true
wait "$fight_b" || true
wait_for_log "$run/A/serverlog.txt" "Script:The High Cultist falls in the cellar" "$server_pid"
wait_for_log "$run/A/logfile.txt" "NetRec: creature killed:5" "$pid_a"
wait_for_log "$run/B/logfile.txt" "NetRec: creature killed:5" "$pid_b"

# B asks for the last checkpoint: Escape opens its pause menu, whose entry sends the request
# and closes the menu; the server runs the demo's checkpoint-load script and puts every hero
# beside the cellar's start again, alive, which both clients are told.
export DISPLAY=$display_b
press Escape
sleep 1
click_at 512 332
wait_for_log "$run/A/serverlog.txt" "Script:A player loads the checkpoint" "$server_pid"
wait_for_log "$run/A/logfile.txt" "NetRec: revive creature:" "$pid_a"
wait_for_log "$run/B/logfile.txt" "NetRec: revive creature:" "$pid_b"

# B leaves: Escape opens its pause menu, whose exit button ends the client through the exit
# slide show. The server and A see it go (A's list is empty again), and A plays on: its next
# chat line comes back while B's slide show runs.
press Escape
sleep 1
click_at 512 542
wait_for_log "$run/A/serverlog.txt" "Client 1 disconnected" "$server_pid"
wait_for_log "$run/A/logfile.txt" "NetRec: delete objID:" "$pid_a"
export DISPLAY=$display_a
press Tab
sleep 0.3
xdotool type --delay 60 "On my own now"
press Return
sleep 0.3
press Tab
wait_for_log "$run/A/logfile.txt" "NetRec: chat msg from Hana: On my own now" "$pid_a"
check_screen "$display_a" host_and_join_players_left 160x110+0+34

# Ends one program with SIGTERM within a minute; a child of this script must end with status 0.
stop() {
  local pid=$1 name=$2 child=$3
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq "$(time_limit 600)"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then echo "the $name did not end after SIGTERM"; show; exit 1; fi
  if [ "$child" = 1 ]; then
    set +e
    wait "$pid"
    local status=$?
    set -e
    [ "$status" -eq 0 ] || { echo "the $name ended with status $status"; show; exit 1; }
  fi
}
stop "$pid_a" "client A" 1
pid_a=""
# B's slide show has ended it meanwhile, with status 0.
for _ in $(seq "$(time_limit 600)"); do
  kill -0 "$pid_b" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid_b" 2>/dev/null; then echo "client B did not end by its pause menu's exit"; show; exit 1; fi
set +e
wait "$pid_b"
status=$?
set -e
pid_b=""
[ "$status" -eq 0 ] || { echo "client B ended with status $status"; show; exit 1; }
stop "$server_pid" "dedicated server" 0
wait_for_log "$run/A/serverlog.txt" "Program finish" "$$"
group_a=""

# The three logs, without their time suffixes, hold the stored lines (LogLines.sh: in their
# order, "*" anywhere where the moment varies with the timing of the three programs), and no
# warning or error that the stored list of known ones (extended regular expressions) does not
# name.
source "$(dirname "$0")/LogLines.sh"
for side in server client_a client_b; do
  case $side in
    server) log=$run/A/serverlog.txt ;;
    client_a) log=$run/A/logfile.txt ;;
    *) log=$run/B/logfile.txt ;;
  esac
  sed -E 's/\r$//; s/\(Time:[0-9.]+, free sysmem:-?[0-9]+\)$//' "$log" >"$run/$side.log"
  expect_log_lines "$stored/$side.txt" "$run/$side.log" || { echo "in the log of the $side"; failed=1; }
  if grep -E '^(Warning|Error)' "$run/$side.log" | grep -v -x -E -f "$stored/known_warnings.txt"; then
    echo "the $side logged the warnings or errors above"
    failed=1
  fi
done
exit $failed
