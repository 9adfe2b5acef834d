#!/usr/bin/env bash
# Installs what is missing, builds Lumivane and opens the bundled example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
BUILD_DIR=${BUILD_DIR:-$root/build} "$root/scripts/build.sh" Release
build=${BUILD_DIR:-$root/build}
example="$root/examples/NaCl.cif"
if [ -f "$example" ]; then
  exec "$build/suite/Programs/lumivane" "$example"
fi
exec "$build/suite/Programs/lumivane"
