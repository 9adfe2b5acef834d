#!/usr/bin/env bash
# Installs what is missing, builds the program alone (Release, in
# build-release/) and opens the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build-release}
BUILD_DIR=$build "$root/scripts/build.sh" Release lumivane
exec "$build/suite/Programs/lumivane" "$root/examples/NaCl.cif"
