# Sourced by the menu's end-to-end scripts: a screenshot of an X display compared with a stored
# image. Needs run (the work folder), out (where a failing run's images go), stored (the stored
# images' folder), fuzz, tolerance, width and height set; sets failed=1 when the images differ.
#
# check_screen <display> <name> [<w>x<h>+<x>+<y>]: takes a screenshot of the display (or of
# the part given) and compares it with <stored>/<name>.png; the tolerance is a share of the
# part's pixels.
#
# wait_for_screen <display> <name> [<w>x<h>+<x>+<y>]: waits (at most a minute of the wall
# clock) until the screenshot, or its part, is within the tolerance of <stored>/<name>.png:
# for a picture that the game shows after a time no log line tells of. It only waits; the
# check_screen after it compares. Storing the images (E2E_UPDATE_SCREENSHOTS=1), it waits
# seven seconds.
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
wait_for_screen() {
  local display=$1 name=$2 part=${3:-} deadline=$((SECONDS + $(time_limit 60))) different pixels
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ] || [ ! -f "$stored/$name.png" ]; then
    sleep 7
    return
  fi
  while [ "$SECONDS" -lt "$deadline" ]; do
    take_screen "$display" "$part"
    different=$(compare -metric AE -fuzz "$fuzz" "$stored/$name.png" "$run/got.png" "$run/diff.png" 2>&1 >/dev/null || true)
    different=${different%% *}
    if [[ "$different" =~ ^[0-9.e+]+$ ]] &&
       awk -v d="$different" -v a="$((pixels * tolerance / 100))" 'BEGIN { exit !(d <= a) }'; then
      return
    fi
    sleep 0.5
  done
}
check_screen() {
  local display=$1 name=$2 part=${3:-} pixels
  take_screen "$display" "$part"
  if [ "${E2E_UPDATE_SCREENSHOTS:-0}" = 1 ]; then
    cp "$run/got.png" "$stored/$name.png"
    echo "stored $stored/$name.png"
    return
  fi
  if [ ! -f "$stored/$name.png" ]; then
    cp "$run/got.png" "$out/$name.got.png"
    echo "no stored image $stored/$name.png; the image got is $out/$name.got.png"
    failed=1
    return
  fi
  local different
  different=$(compare -metric AE -fuzz "$fuzz" "$stored/$name.png" "$run/got.png" "$run/diff.png" 2>&1 >/dev/null || true)
  different=${different%% *}
  local allowed=$((pixels * tolerance / 100))
  if ! [[ "$different" =~ ^[0-9.e+]+$ ]] || awk -v d="$different" -v a="$allowed" 'BEGIN { exit !(d > a) }'; then
    cp "$run/got.png" "$out/$name.got.png"
    [ -f "$run/diff.png" ] && cp "$run/diff.png" "$out/$name.diff.png"
    echo "$name: $different pixels differ (at most $allowed allowed); see $out/$name.got.png"
    failed=1
    return
  fi
  echo "$name: $different pixels differ (at most $allowed allowed)"
}
