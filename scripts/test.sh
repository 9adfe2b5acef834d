#!/usr/bin/env bash
# Installs what is missing, builds Lumivane and runs all its tests.
# Tests that need a display run under Xvfb, started here when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh" RelWithDebInfo

# Without a display, one Xvfb server per processor: each test that shows
# windows gets a display of its own from CTest (the "display" resources of a
# resource spec), so those tests run side by side.  With a display of the
# user's, they take turns on it.
xvfb_pids=()
cleanup() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
ctest_args=()
if [ -z "${DISPLAY:-}" ]; then
  servers=$(nproc)
  fifos=()
  for ((i = 0; i < servers; i++)); do
    # Xvfb picks a free display itself and writes its number once it is ready.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb_pids+=($!)
    fifos+=("$fifo")
  done
  displays=()
  for fifo in "${fifos[@]}"; do
    read -r -t 30 n <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
    rm -f "$fifo"
    displays+=("$n")
  done
  export DISPLAY=":${displays[0]}"
  spec="$build/display-resources.json"
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": ['
    sep=""
    for n in "${displays[@]}"; do printf '%s{"id": "%s", "slots": 1}' "$sep" "$n"; sep=", "; done
    printf ']}]}\n'
  } >"$spec"
  export LUMIVANE_TEST_DISPLAYS=${#displays[@]}
  ctest_args+=(--resource-spec-file "$spec")
else
  unset LUMIVANE_TEST_DISPLAYS
fi
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "${ctest_args[@]}"
