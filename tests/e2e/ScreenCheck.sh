# Sourced by the menu's end-to-end scripts: a screenshot of an X display compared with a stored
# image. Needs run (the work folder), out (where a failing run's images go), stored (the stored
# images' folder), fuzz, tolerance, width and height set; sets failed=1 when the images differ.
#
# check_screen <display> <name> [<w>x<h>+<x>+<y>]: takes a screenshot of the display (or of
# the part given) and compares it with <stored>/<name>.png; the tolerance is a share of the
# part's pixels.
#
# stored_image_matches <image> <stored image> <name> <allowed>: with E2E_UPDATE_SCREENSHOTS=1
# stores the image as the stored one; else the two must differ in at most <allowed> pixels. A
# missing stored image or more pixels that differ fail (status 1): the image got, and the
# difference, go into out as <name>.got.png and <name>.diff.png.
#
# differing_pixels <image> <image> [<difference image>]: how many pixels of the two differ by
# more than fuzz (compare's message instead when they cannot be compared); within <count>
# <allowed>: the count is a number and at most <allowed>.
#
# part_shows <stored image> <crop>: the screen's part <crop> differs from the same part of the
# stored image in fewer than a quarter of its pixels.
#
# press_until_shown <key> <stored image> <crop>: presses the key (press of MenuPointer.sh) and
# waits (up to five seconds, times the build's time factor) until part_shows; presses it again
# while it does not, three times at most; fails when the part never shows. Under load a frame
# can take longer than the key is held, and the game, which reads the keyboard's state once a
# frame, then never sees the press.
#
# wait_for_screen <display> <name> [<w>x<h>+<x>+<y>]: waits (at most a minute of the wall
# clock) until the screenshot, or its part, is within the tolerance of <stored>/<name>.png:
# for a picture that the game shows after a time no log line tells of. It only waits; the
# check_screen after it compares. Storing the images (E2E_UPDATE_SCREENSHOTS=1), it waits
# seven seconds.
#
# seen_at <least> <test of r, g, b>: where a player sees a thing: the middle of the world's
# pixels (below the creature bar at the top, above the HUD) whose colour passes the awk test,
# in a screenshot taken at a quarter of its size; nothing when fewer than <least> pass.
take_screen() {
  local display=$1 part=${2:-}
  xwd -root -silent -display "$display" >"$run/shot.xwd"
  convert xwd:"$run/shot.xwd" png:"$run/got.png"
  pixels=$((width * height))
  if [ -n "$part" ]; then
    convert "$run/got.png" -crop "$part" +repage "$run/got.png"
    local size=${part%%+*}
    pixels=$((${size%x*} * ${size#*x}))
  fi
}
seen_at() {
  local pixels
  take_screen "$display" "${width}x$((height - 198))+0+90"
  convert "$run/got.png" -sample "$((width / 4))x$(((height - 198) / 4))" txt:- |
    awk -F'[:,() ]+' -v least="$1" "NR > 1 { r = \$3; g = \$4; b = \$5; if ($2) { n++; x += \$1; y += \$2 } }
                                    END { if (n >= least) print int(x / n * 4), int(y / n * 4) + 90 }"
}
part_shows() {
  local pixels different
  take_screen "$display" "$2"
  convert "$1" -crop "$2" +repage png:"$run/part_stored.png"
  different=$(differing_pixels "$run/part_stored.png" "$run/got.png")
  [[ "$different" =~ ^[0-9.e+]+$ ]] && awk -v d="$different" -v a="$((pixels / 4))" 'BEGIN { exit !(d < a) }'
}
differing_pixels() {
  local different
  different=$(compare -metric AE -fuzz "$fuzz" "$1" "$2" "${3:-null:}" 2>&1 >/dev/null || true)
  echo "${different%% *}"
}
within() {
  [[ "$1" =~ ^[0-9.e+]+$ ]] && awk -v d="$1" -v a="$2" 'BEGIN { exit !(d <= a) }'
}
press_until_shown() {
  for _ in 1 2 3; do
    press "$1"
    for _ in $(seq "$(time_limit 50)"); do
      part_shows "$2" "$3" && return 0
      sleep 0.1
    done
  done
  return 1
}
wait_for_screen() {
  local display=$1 name=$2 part=${3:-} deadline=$((SECONDS + $(time_limit 60))) different pixels
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ] || [ ! -f "$stored/$name.png" ]; then
    sleep 7
    return
  fi
  while [ "$SECONDS" -lt "$deadline" ]; do
    take_screen "$display" "$part"
    different=$(differing_pixels "$stored/$name.png" "$run/got.png" "$run/diff.png")
    within "$different" $((pixels * tolerance / 100)) && return
    sleep 0.5
  done
}
check_screen() {
  local display=$1 name=$2 part=${3:-} pixels
  take_screen "$display" "$part"
  stored_image_matches "$run/got.png" "$stored/$name.png" "$name" $((pixels * tolerance / 100)) || failed=1
}
stored_image_matches() {
  local got=$1 stored=$2 name=$3 allowed=$4 different
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
    cp "$got" "$stored"
    echo "stored $stored"
    return 0
  fi
  if [ ! -f "$stored" ]; then
    cp "$got" "$out/$name.got.png"
    echo "no stored image $stored; the image got is $out/$name.got.png (E2E_UPDATE_SCREENSHOTS=1 stores it)"
    return 1
  fi
  rm -f "$run/diff.png"
  different=$(differing_pixels "$stored" "$got" "$run/diff.png")
  if ! within "$different" "$allowed"; then
    cp "$got" "$out/$name.got.png"
    [ -f "$run/diff.png" ] && cp "$run/diff.png" "$out/$name.diff.png"
    echo "$name: $different pixels differ (at most $allowed allowed); see $out/$name.got.png"
    return 1
  fi
  echo "$name: $different pixels differ (at most $allowed allowed)"
}

