#!/usr/bin/env bash
# Installs what is needed, builds, and runs the game client on the demo data: the build
# stages the complete data folder (the sources of data/ and the generated files) in
# build/data, and the game runs with its data folder as working directory.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh release
cd build/data
exec ../apps/client/Brask "$@"
