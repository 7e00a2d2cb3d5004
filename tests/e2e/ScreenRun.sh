# Sourced by the end-to-end scripts that drive the real client on a virtual X screen: brings in
# Xvfb.sh (the screen and the client), MenuPointer.sh (the player's mouse and keys) and
# ScreenCheck.sh (screenshots compared with stored images).
#
# picture_settings <tolerance>: how the run's pictures compare: pixels whose colours differ by
# more than E2E_SCREENSHOT_FUZZ (default 8%) count as different; more than
# E2E_SCREENSHOT_TOLERANCE percent of them (default <tolerance>) fail a comparison.
#
# open_client_screen <name> <tool>...: skips the test (status 77) without one of the tools;
# sets out to the folder the script started in (where a failing run's images go) and the
# screen's size to 1024 x 768 unless width and height are set; then opens the screen run
# <name> (open_screen_run).
source "$(dirname "${BASH_SOURCE[0]}")/Xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/MenuPointer.sh"
source "$(dirname "${BASH_SOURCE[0]}")/ScreenCheck.sh"

picture_settings() {
  fuzz=${E2E_SCREENSHOT_FUZZ:-8%}
  tolerance=${E2E_SCREENSHOT_TOLERANCE:-$1}
}

open_client_screen() {
  local name=$1
  shift
  require_tools "$@"
  out=$PWD
  width=${width:-1024} height=${height:-768}
  open_screen_run "$name"
}
