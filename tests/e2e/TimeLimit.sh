# Sourced by the end-to-end scripts. time_limit <n>: the limit of a wait, n seconds (or looks)
# of the optimised build, times BRASK_TEST_TIME_FACTOR: a sanitizer build's run takes several
# times as long, and its tests get the factor from ctest (tests/CMakeLists.txt).
time_limit() {
  echo $(($1 * ${BRASK_TEST_TIME_FACTOR:-1}))
}

# test_frame_rate [<folder>]: the client that runs in the folder (default the current one)
# draws at most E2E_MAX_FPS frames a second (default 20): the demo's "MaxFPS=60" of its
# cfg/game.cfg is replaced, or the line added where there is none; another rate (a test of
# the setting's own) and a missing game.cfg stay as they are. At 60 a client that draws in
# software (llvmpipe) at 1024 x 768 keeps more than a core and a half busy, and on a machine
# of two cores the test beside it and the rest of the test command wait for it. The tests
# wait for what the log and the screen show, and a player's click or key is held 0.3 s:
# several frames.
test_frame_rate() {
  local cfg=${1:-.}/cfg/game.cfg rate=${E2E_MAX_FPS:-20}
  [ -f "$cfg" ] || return 0
  if grep -q '^MaxFPS=' "$cfg"; then
    sed -i "s/^MaxFPS=60$/MaxFPS=$rate/" "$cfg"
  else
    echo "MaxFPS=$rate" >>"$cfg"
  fi
}
