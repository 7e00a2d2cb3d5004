# Sourced by the end-to-end scripts. time_limit <n>: the limit of a wait, n seconds (or looks)
# of the optimised build, times BRASK_TEST_TIME_FACTOR: a sanitizer build's run takes several
# times as long, and its tests get the factor from ctest (tests/CMakeLists.txt).
time_limit() {
  echo $(($1 * ${BRASK_TEST_TIME_FACTOR:-1}))
}
