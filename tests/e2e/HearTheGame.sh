#!/usr/bin/env bash
# The game heard: the real client runs headless on the demo data with OpenAL Soft's "wave"
# output, which writes everything the client plays into a WAV file, and the samples are looked
# at where each sound must sound (the log's times place them in the file):
#  0. the intro video: its own sound track (inside the video file; no track lies beside it)
#     sounds while it plays;
#  1. the start menu: nothing sounds before the menu level, its music sounds without a gap once
#     it has loaded;
#  2. a new game in the village, the music and the sound effects turned down: nothing sounds
#     before the village, its ambient loop sounds without a gap once it has loaded;
#  3. the same with the music and the ambient track turned down, in a window on a virtual X
#     screen (Xvfb), while the player holds the mouse button on the ground beside the hero (as a
#     player walks him, through xdotool): his steps sound, each a short burst with quiet
#     between them;
#  4. the same, the hero standing still, while the player clicks the HUD's "Character" button:
#     the button's click sounds, one short burst after the click with quiet before it;
#  5. the same, the village's script making the hero cast the fire bolt (data/hear_fire_bolt):
#     the bolt's sound, quiet before the cast and sounding after it.
#   HearTheGame.sh <Brask> <data folder>
# Skipped (status 77) without python3, Xvfb or xdotool, when the demo's sound files are absent,
# or when the sound device cannot load them ("error while loading the file" in the log).
set -euo pipefail
client=$(readlink -f "$1") data=$2
width=1024 height=768
source "$(dirname "$0")/MenuPointer.sh"
source "$(dirname "$0")/Xvfb.sh"

require_tools python3 Xvfb xdotool
for file in sounds/music/village.ogg sounds/ambient/birds.ogg sounds/footstep.wav sounds/gui_click.wav; do
  if [ ! -f "$data/$file" ]; then
    echo "skipped: the demo's sound file $file is absent"
    exit 77
  fi
done

run=$(mktemp -d /tmp/brask-hear-XXXXXX)
pid="" xvfb_pids=""
trap close_screen_run EXIT
# The log's lines are waited for (wait_for_log) as they stand anywhere in a line, as text.
log_lines() { grep -c -F -- "$1" logfile.txt; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=wave
export ALSOFT_CONF=$run/alsoft.conf
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The seconds of the log's first line that begins with the text, from its time suffix.
log_time() {
  start=$1 awk 'index($0, ENVIRON["start"]) == 1 { if (match($0, /\(Time:[0-9.]+/)) {
    print substr($0, RSTART + 6, RLENGTH - 6); exit } }' "$2"
}

# Runs the client in a fresh copy of the data with the extra game.cfg keys (one per argument
# after the first three), until it has logged the line; then it runs the action (a shell
# function, or "sleep <seconds>") and ends. The WAV file it wrote is left as <name>.wav, its
# log as <name>.log; launched holds the moment the client started (seconds since the epoch).
play() {
  local name=$1 line=$2 action=$3
  shift 3
  local dir=$run/$name
  mkdir -p "$dir"
  cp -r "$data"/. "$dir"/
  rm -rf "$dir/CMakeFiles" "$dir/cmake_install.cmake" "$dir/logfile.txt" "$dir/save"
  # A run's own files over the data (a level's script), when overlay names a folder.
  [ -z "${overlay:-}" ] || cp -r "$overlay"/. "$dir"/
  for key in "$@"; do
    sed -i "/^${key%%=*}=/d" "$dir/cfg/game.cfg"
    echo "$key" >>"$dir/cfg/game.cfg"
  done
  printf '[general]\ndrivers=wave\n[wave]\nfile=%s\n' "$dir/out.wav" >"$run/alsoft.conf"
  launched=$(date +%s.%N)
  test_frame_rate "$dir"
  (cd "$dir" && exec "$client" >stdout.txt 2>&1) &
  pid=$!
  (cd "$dir" && wait_for_log "$line") || exit 1
  $action
  end_client "$dir/stdout.txt"
  if grep -q "error while loading the file" "$dir/logfile.txt"; then
    echo "skipped: the sound device cannot load the demo's sounds:"
    grep "error while loading the file" "$dir/logfile.txt" | head -n 3
    exit 77
  fi
  if [ ! -s "$dir/out.wav" ]; then
    echo "the wave output wrote no file: OpenAL Soft's wave output is not in use"
    cat "$dir/stdout.txt"
    exit 1
  fi
  cp "$dir/out.wav" "$run/$name.wav"
  cp "$dir/logfile.txt" "$run/$name.log"
}

# Checks the WAV file's loudness in windows of the given length between two times (seconds of
# the log). The file's end is where the log says the sound manager closed, which places its
# first sample. Kinds: "silent" (every window quiet), "steady" (every window sounds),
# "bursts:<n>" (at least n separate bursts with quiet windows between them), "tone:<hz>" (every
# window sounds, and the first channel's rising zero crossings give that frequency within 2 %).
check() {
  local name=$1 kind=$2 from=$3 to=$4 window=$5
  local end
  end=$(log_time "SoundManager deinit" "$run/$name.log")
  python3 - "$run/$name.wav" "$kind" "$from" "$to" "$window" "$end" <<'PYTHON'
import array, math, struct, sys
path, kind, start, stop, window, end = sys.argv[1], sys.argv[2], *map(float, sys.argv[3:])
# The RIFF chunks: "fmt " (plain, or the extensible form whose sub-format holds the tag) and
# "data"; 16-bit integer or 32-bit float samples.
with open(path, "rb") as f:
    data = f.read()
if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
    sys.exit(f"{path}: not a WAV file")
fmt, frames, at = None, b"", 12
while at + 8 <= len(data):
    tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    body = data[at + 8:at + 8 + size]
    if tag == b"fmt ":
        fmt = body
    elif tag == b"data":
        frames = body
    at += 8 + size + (size & 1)
if fmt is None:
    sys.exit(f"{path}: no format chunk")
code, channels, rate = struct.unpack("<HHI", fmt[:8])
bits = struct.unpack("<H", fmt[14:16])[0]
if code == 0xFFFE:
    code = struct.unpack("<H", fmt[24:26])[0]
if (code, bits) == (1, 16):
    samples = [v / 32768.0 for v in array.array("h", frames[: len(frames) // 2 * 2])]
elif (code, bits) == (3, 32):
    samples = list(array.array("f", frames[: len(frames) // 4 * 4]))
else:
    sys.exit(f"{path}: format {code} with {bits}-bit samples is not read here")
count = len(samples) // channels
origin = end - count / rate  # the log time of the first sample
def loud(t0, t1):
    a, b = max(0, int((t0 - origin) * rate)), min(count, int((t1 - origin) * rate))
    if b <= a:
        return None
    total = sum(samples[i] * samples[i] for i in range(a * channels, b * channels))
    return math.sqrt(total / ((b - a) * channels))
levels, t = [], start
while t + window <= stop:
    levels.append(loud(t, t + window))
    t += window
levels = [v for v in levels if v is not None]
# The quiet stretch before a level can be short on a quick machine: one window tells then.
if len(levels) < (1 if kind == "silent" else 2):
    sys.exit(f"{path}: the window {start:.2f} s to {stop:.2f} s lies outside the file")
threshold = 1e-3
sounding = [v > threshold for v in levels]
shown = " ".join(f"{v:.4f}" for v in levels)
if kind == "silent" and any(sounding):
    sys.exit(f"{path}: sound between {start:.2f} s and {stop:.2f} s where none should be: {shown}")
if kind.startswith("tone:"):
    wanted = float(kind[5:])
    a, b = max(0, int((start - origin) * rate)), min(count, int((stop - origin) * rate))
    first = None
    crossings = 0
    for i in range(a + 1, b):
        if samples[(i - 1) * channels] < 0.0 <= samples[i * channels]:
            if first is None:
                first = i
            last, crossings = i, crossings + 1
    heard = (crossings - 1) * rate / (last - first) if crossings > 1 else 0.0
    if not all(sounding) or abs(heard - wanted) > wanted * 0.02:
        sys.exit(f"{path}: between {start:.2f} s and {stop:.2f} s a tone of {heard:.1f} Hz, "
                 f"expected {wanted:.0f} Hz: {shown}")
if kind == "steady" and not all(sounding):
    sys.exit(f"{path}: a gap between {start:.2f} s and {stop:.2f} s: {shown}")
if kind.startswith("bursts:"):
    onsets = sum(1 for i in range(1, len(sounding)) if sounding[i] and not sounding[i - 1])
    if onsets < int(kind[7:]) or all(sounding):
        sys.exit(f"{path}: {onsets} separate bursts between {start:.2f} s and {stop:.2f} s, "
                 f"expected {kind[7:]}: {shown}")
print(f"{path}: {kind} from {start:.2f} s to {stop:.2f} s")
PYTHON
}

# Sums of seconds.
add() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

# 0. The intro video's own sound track, while the video plays: the sound comes from the video
# file itself, so no track may lie beside it.
for track in sequences/Seq1_Intro.ogg sequences/en/Seq1_Intro.ogg; do
  if [ -e "$data/$track" ]; then
    echo "$data/$track lies beside the intro: the intro's own sound track would not be heard"
    exit 1
  fi
done
play intro "PlayVideo: sequences" "sleep 3"
video=$(log_time "PlayVideo: sequences" "$run/intro.log")
# The intro's track is a 440 Hz tone (tools/videogen).
check intro tone:440 "$(add "$video" 0.5)" "$(add "$video" 2.5)" 0.25

# 1. The start menu's music (the intro left out, as each of the following runs leaves it).
play menu "Light map calculated" "sleep 4" DisableVideos=1
created=$(log_time "GameCtrl created" "$run/menu.log")
started=$(log_time "Start new game" "$run/menu.log")
menu=$(log_time "Light map calculated" "$run/menu.log")
check menu silent "$created" "$started" 0.05
check menu steady "$(add "$menu" 1)" "$(add "$menu" 3.5)" 0.25

# 2. The village's ambient loop, alone.
play ambient "Level village.cfg loaded with hero at pos" "sleep 4" TestChar=2 MusicVolume=0 SoundFxVolume=0 DisableVideos=1
created=$(log_time "GameCtrl created" "$run/ambient.log")
started=$(log_time "Start new game" "$run/ambient.log")
village=$(log_time "Level village.cfg loaded with hero at pos" "$run/ambient.log")
check ambient silent "$created" "$started" 0.05
check ambient steady "$(add "$village" 1)" "$(add "$village" 3.5)" 0.25

# 3. The hero's steps, alone: the player holds the button on the ground to the hero's right
# (the hero stands in the middle of the screen) for three seconds.
walk() {
  sleep 2
  go_to 800 320
  walked=$(date +%s.%N)
  xdotool mousedown 1
  sleep 3
  xdotool mouseup 1
  sleep 0.5
}
start_xvfb screen
export DISPLAY=$display SDL_VIDEODRIVER=x11
play steps "Level village.cfg loaded with hero at pos" walk TestChar=2 MusicVolume=0 AmbientMusicVolume=0 DisableVideos=1
since=$(awk -v a="$walked" -v b="$launched" 'BEGIN { print a - b }')
check steps "bursts:2" "$(add "$since" 0.8)" "$(add "$since" 2.8)" 0.05

# 4. A button's click, alone: the HUD (1000 x 90, centred at the screen's bottom) has its
# "Character" button on its top edge left of the middle, at (430, 689) of the 1024 x 768 screen.
press_button() {
  sleep 2
  go_to 430 689
  sleep 1
  clicked=$(date +%s.%N)
  click
  sleep 1.5
}
play click "Level village.cfg loaded with hero at pos" press_button TestChar=2 MusicVolume=0 AmbientMusicVolume=0 DisableVideos=1
since=$(awk -v a="$clicked" -v b="$launched" 'BEGIN { print a - b }')
check click "bursts:1" "$(add "$since" -0.5)" "$(add "$since" 1.0)" 0.05

# 5. The fire bolt, alone: the village's script casts it at its fourth tick and logs the moment.
overlay=$(dirname "$0")/data/hear_fire_bolt
play bolt "e2e: the fire bolt flies" "sleep 2" TestChar=2 MusicVolume=0 AmbientMusicVolume=0 DisableVideos=1
overlay=""
cast=$(log_time "Script:e2e: the fire bolt flies" "$run/bolt.log")
check bolt silent "$(add "$cast" -0.6)" "$(add "$cast" -0.1)" 0.05
check bolt steady "$(add "$cast" 0.1)" "$(add "$cast" 0.5)" 0.05
