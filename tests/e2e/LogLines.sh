# Sourced by the end-to-end scripts that compare a log with stored lines.
#
# expect_log_lines <expected lines> <log>: the expected lines must appear in the log in this
# order (other lines may come between); a line written "!<line>" must appear nowhere in it; one
# written "~<text>" matches, in the order, a log line that begins with the text (values that
# differ from run to run follow it); one written "*<text>" matches a log line that begins with
# the text anywhere in the log (lines whose moment varies with the timing of several programs).
# Returns 1 with the first line that fails, showing the log.
expect_log_lines() {
  local expected=$1 log=$2 line=0 want found
  while IFS= read -r want; do
    [ -z "$want" ] && continue
    if [ "${want:0:1}" = "!" ]; then
      if grep -q -F -x -- "${want:1}" "$log"; then
        echo "unexpected: '${want:1}'"; echo "--- log:"; cat "$log"; return 1
      fi
      continue
    fi
    if [ "${want:0:1}" = "*" ]; then
      if ! start=${want:1} awk 'index($0, ENVIRON["start"]) == 1 { found = 1 } END { exit !found }' "$log"; then
        echo "missing: '${want:1}'"; echo "--- log:"; cat "$log"; return 1
      fi
      continue
    fi
    if [ "${want:0:1}" = "~" ]; then
      found=$(tail -n +"$((line + 1))" "$log" | start=${want:1} awk 'index($0, ENVIRON["start"]) == 1 { print NR; exit }' || true)
    else
      found=$(tail -n +"$((line + 1))" "$log" | grep -n -m1 -F -x -- "$want" | cut -d: -f1 || true)
    fi
    if [ -z "$found" ]; then
      echo "missing or out of order: '$want'"; echo "--- log:"; cat "$log"; return 1
    fi
    line=$((line + found))
  done <"$expected"
}
