#!/usr/bin/env bash
# Configures and builds Lumivane into build/ (or $BUILD_DIR).
# Usage: scripts/build.sh [Release|RelWithDebInfo|Debug]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-RelWithDebInfo}
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
