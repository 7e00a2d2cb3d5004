#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game client on the demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh release
cd data
exec ../build/apps/client/Brask "$@"
