#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Idempotent:
# quiet and quick when everything is installed already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  liblzma-dev libsqlite3-dev sqlite3
  libsdl2-dev libepoxy-dev libgl-dev libgl1-mesa-dri libegl1 libegl-mesa0
  libopenal-dev libalut-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  liblua5.4-dev valgrind
  xvfb x11-apps imagemagick xdotool python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
