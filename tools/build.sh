#!/usr/bin/env bash
# tools/build.sh [release|asan] [target...]
# Configures and builds one configuration: "release" (build/) or "asan" (build-asan/, clang
# with AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets of fuzz/ are built
# there too, on the same libraries).
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
case "$config" in
  release) dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRASK_SANITIZE=OFF) ;;
  asan)    dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DBRASK_SANITIZE=ON -DBRASK_FUZZ=ON
                                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [release|asan] [target...]" >&2; exit 2 ;;
esac
shift || true

# The rest of the command line names targets to build (all of them unless told).
# A sanitizer build configured before it moved to clang (with GCC, without the fuzz targets)
# cannot change its compiler in place: it is made afresh.
if [ "$config" = asan ] && [ -f "$dir/CMakeCache.txt" ] &&
   ! grep -q '^BRASK_FUZZ:BOOL=ON' "$dir/CMakeCache.txt"; then
  echo "$dir was configured with another compiler: configuring it afresh" >&2
  rm -rf "$dir"
fi
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
fi
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build "$dir" "${targets[@]}"
