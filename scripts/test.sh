#!/usr/bin/env bash
# Installs what is missing, builds Lumivane and runs all its tests.
# Tests that need a display run on Xvfb servers started here, never on the
# user's own display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/scripts/build.sh" RelWithDebInfo

# One Xvfb server per processor, whatever DISPLAY says: each test that shows
# windows gets a display of its own from CTest (the "display" resources of a
# resource spec), so those tests run side by side.  They never use the
# user's display: they expect no window manager there, and the keys they
# type and the modifiers they hold must not reach the user's windows.  Nor
# do they take the desktop's look (its platform theme with native dialogs,
# its style or scaling).
xvfb_pids=()
cleanup() { for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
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
spec="$build/display-resources.json"
{
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": ['
  sep=""
  for n in "${displays[@]}"; do printf '%s{"id": "%s", "slots": 1}' "$sep" "$n"; sep=", "; done
  printf ']}]}\n'
} >"$spec"
export DISPLAY=":${displays[0]}"
export LUMIVANE_TEST_DISPLAYS=${#displays[@]}
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION \
  QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
  QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --resource-spec-file "$spec"
