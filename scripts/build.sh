#!/usr/bin/env bash
# Configures and builds Lumivane into $BUILD_DIR (default build/).
# Usage: scripts/build.sh [Release|RelWithDebInfo|Debug] [target...]
# Without targets everything is built: the program, its tests and benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-RelWithDebInfo}
shift || true
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
