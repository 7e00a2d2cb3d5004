#!/usr/bin/env bash
# The client's start-up beside the minimal SDL2 + OpenGL + OpenAL program, in interleaved runs:
#   StartUpBench.sh <Brask> <data folder> <MinimalProgram> <FrameProbe module> [runs] [screens] [videos]
# screens: "offscreen", "xvfb" or "offscreen xvfb" (the default); videos: the client's intro
# video "off", "on" or "off on" (the default). Each run starts the program
# with the swap probe preloaded, waits until it has drawn for a while and ends it with SIGTERM.
# Figures per run:
#   first: milliseconds from the start to the first presented frame;
#   menu:  the client's first frame of the start menu: the first frame presented once its log
#          has reached the length it keeps in the menu (the start-up's last line, the menu
#          level's "Light map calculated"); the minimal program's first frame;
#   rss:   resident MiB one second after that frame.
# The client runs on a copy of the data folder with the intro video off (DisableVideos=1) or on
# (DisableVideos=0: the intro plays to its end, the start menu loads after it), the demo
# otherwise as it is. The table gives the medians and the client's ratios; the last client
# run's resident memory is split by mapping (/proc/PID/smaps).
set -euo pipefail
client=$(realpath "$1") data=$(realpath "$2") minimal=$(realpath "$3") probe=$(realpath "$4")
runs=${5:-7} screens=${6:-"offscreen xvfb"} videos=${7:-"off on"}

work=$(mktemp -d /tmp/brask-startup-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for video in $videos; do
  folder="$work/client_$video"
  cp -r "$data"/. "$folder"
  rm -rf "$folder/CMakeFiles" "$folder/cmake_install.cmake" "$folder/save" "$folder/saveMP"
  sed -i '/^DisableVideos=/d' "$folder/cfg/game.cfg"
  if [ "$video" = on ]; then echo "DisableVideos=0" >>"$folder/cfg/game.cfg"; else echo "DisableVideos=1" >>"$folder/cfg/game.cfg"; fi
done
mkdir -p "$work/minimal"

# Groups the resident KiB of a process's mappings: the OpenGL driver (Mesa, llvmpipe, LLVM),
# OpenAL, SDL and the window system, the C++ and C libraries, the program itself, the heap,
# and the anonymous rest (the driver's and our own allocations beside the heap).
split_smaps() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anonymous]"; next }
    /^Rss:/ {
      group = "other files"
      if (name ~ /dri|gallium|llvm|LLVM|libGL|libEGL|libgbm|libglapi|libepoxy|libdrm|mesa/) group = "OpenGL driver (Mesa, llvmpipe, LLVM)"
      else if (name ~ /openal/) group = "OpenAL"
      else if (name ~ /SDL|libX|libxcb|wayland|libxkb|libdbus|libsystemd|libdecor/) group = "SDL and window system"
      else if (name ~ /libstdc|libc\.|libm\.|libgcc|ld-linux|libpthread/) group = "C and C++ libraries"
      else if (name ~ /libav|libsw|libsqlite|libpng|libjpeg|libz|libvorbis|libogg|libvpx|libx26|libdav1d|libaom|libopus|libmp3|libSvt|libcodec2|librav1e|libzvbi|libva|libvdpau|libOpenCL|libgsm|libspeex|libtheora|libwebp|libsnappy|libshine|libsoxr|libtwolame|libxvid|libbluray|libgme|libopenmpt|libchromaprint|libssh|libgnutls|librsvg|libcairo|libpango|libglib|libgio|libgobject|libxml|libicu|libharfbuzz|libfreetype|libfontconfig|libpixman|libgdk|libzmq|libnorm|libsrt|librabbitmq|libudfread|libmfx|libOpenCL|libdrm|libmpg123|liblzma|libbz2|libcrypto|libssl/) group = "media, image and other shared libraries"
      else if (name == "[heap]") group = "heap (malloc arena)"
      else if (name == "[anonymous]") group = "anonymous (large allocations, driver buffers)"
      else if (name ~ /\[stack/) group = "stacks"
      else if (name ~ /\/(Brask[^\/]*|MinimalProgram)$/) group = "the program itself"
      sum[group] += $2
    }
    END { for (g in sum) printf "%8.1f MiB  %s\n", sum[g] / 1024, g }' "$1" | sort -rn
}

# run_once <name> <program> <folder>: one run; appends "first menu rss" to $work/<screen>_<video>_<name>.txt.
run_once() {
  local name=$1 program=$2 folder=$3
  rm -f "$folder/logfile.txt" "$work/probe.txt"
  local start pid
  start=$(date +%s%N)
  (cd "$folder" && BRASK_PROBE_T0=$start BRASK_PROBE_OUT="$work/probe.txt" LD_PRELOAD="$probe" exec "$program" \
     >"$work/stdout_$name.txt" 2>&1) &
  pid=$!
  # The client's start menu keeps its log as it is: the log stays the same for a second and
  # frames follow. The minimal program has no log.
  local last=-1 still=0 menu="" line=""
  for _ in $(seq 3000); do
    sleep 0.05
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early"; cat "$work/stdout_$name.txt"; exit 1; }
    [ -s "$work/probe.txt" ] || continue
    if [ "$name" = minimal ]; then
      menu=$(head -n1 "$work/probe.txt" | cut -d' ' -f1)
      still=$((still + 1))
      [ "$still" -ge 20 ] && break
      continue
    fi
    local size
    size=$(stat -c %s "$folder/logfile.txt" 2>/dev/null || echo -1)
    if [ "$size" = "$last" ]; then still=$((still + 1)); else still=0 last=$size; fi
    if [ "$still" -ge 20 ] && grep -q "Light map calculated" "$folder/logfile.txt"; then
      line=$(awk -v size="$size" '$3 == size { print; exit }' "$work/probe.txt")
      [ -n "$line" ] && break
    fi
  done
  [ "$name" = minimal ] || menu=${line%% *}
  local first rss
  first=$(head -n1 "$work/probe.txt" | cut -d' ' -f1)
  rss=$(awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  [ "$name" = client ] && cat "/proc/$pid/smaps" >"$work/smaps_${screen}_$video.txt" 2>/dev/null || true
  [ "$name" = minimal ] && cat "/proc/$pid/smaps" >"$work/smaps_minimal_${screen}_$video.txt" 2>/dev/null || true
  kill -TERM "$pid"
  wait "$pid" || true
  [ -n "$menu" ] || { echo "$name: no menu frame found"; cat "$folder/logfile.txt" 2>/dev/null; exit 1; }
  echo "$first $menu $rss" >>"$work/${screen}_${video}_$name.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { cut -d' ' -f"$2" "$1" | median; }

for screen in $screens; do
  if [ "$screen" = xvfb ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.txt" 2>&1 3>"$work/display.txt" &
    xvfb_pid=$!
    for _ in $(seq 500); do [ -s "$work/display.txt" ] && break; sleep 0.01; done
    export DISPLAY=":$(head -n1 "$work/display.txt" | tr -d '[:space:]')" SDL_VIDEODRIVER=x11
  else
    export SDL_VIDEODRIVER=offscreen
  fi
  # Both open OpenAL's device through the same output: the client chooses OpenAL Soft's null
  # output where the machine has no sound output, so both are given it.
  export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
  for video in $videos; do
    for i in $(seq "$runs"); do
      # Interleaved, the order turned every run, so that a change of the machine's load falls on both.
      if [ $((i % 2)) -eq 1 ]; then
        run_once minimal "$minimal" "$work/minimal"; run_once client "$client" "$work/client_$video"
      else
        run_once client "$client" "$work/client_$video"; run_once minimal "$minimal" "$work/minimal"
      fi
    done
  done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""; fi

  for video in $videos; do
    figures="$work/${screen}_${video}"
    m1=$(column_median "${figures}_minimal.txt" 1) c1=$(column_median "${figures}_client.txt" 1)
    c2=$(column_median "${figures}_client.txt" 2)
    m3=$(column_median "${figures}_minimal.txt" 3) c3=$(column_median "${figures}_client.txt" 3)
    echo "== $screen, intro video $video: medians of $runs interleaved runs"
    printf '| figure | minimal | client | client / minimal |\n|---|---|---|---|\n'
    awk -v m="$m1" -v c="$c1" 'BEGIN { printf "| first frame (ms) | %.0f | %.0f | %.2f |\n", m, c, c / m }'
    awk -v m="$m1" -v c="$c2" 'BEGIN { printf "| menu first frame (ms) | %.0f | %.0f | %.2f |\n", m, c, c / m }'
    awk -v m="$m3" -v c="$c3" 'BEGIN { printf "| resident in the menu (MiB) | %.1f | %.1f | %.2f |\n", m, c, c / m }'
    echo "-- the client's resident memory by mapping (last run):"
    split_smaps "$work/smaps_${screen}_$video.txt"
    echo "-- the minimal program's:"
    split_smaps "$work/smaps_minimal_${screen}_$video.txt"
  done
done
