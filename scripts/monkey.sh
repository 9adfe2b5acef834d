#!/usr/bin/env bash
# Runs the impatient user (tests/monkey) for a long time in a build of the
# whole program, Qt layers included, with AddressSanitizer and
# UndefinedBehaviorSanitizer (g++), in build-sanitize/ (or
# $MONKEY_BUILD_DIR), under an Xvfb display of its own.
#
# Usage: scripts/monkey.sh [MINUTES] [MONKEY-OPTION...]
#   MINUTES  how long to run; 20 unless given
#   options  passed on to lumivane_monkey (see tests/monkey/MonkeyMain.cpp),
#            e.g. --mode suite --steps 100; without any, every kind of
#            action is on (--all)
# The seeds begin at $SEED (1000 unless set); each failing seed is printed
# with the command that runs it again, its action log and the sanitizer's
# report.  Exits 1 when a run failed.  See tests/monkey/README.md.
#
# Leaks are not checked: Mesa and Qt keep allocations until the process
# ends, which LeakSanitizer would report (ASAN_OPTIONS=detect_leaks=0).
# UndefinedBehaviorSanitizer's errors are fatal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=20
if (($# >= 1)) && [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  minutes=$1
  shift
fi

build=${MONKEY_BUILD_DIR:-$root/build-sanitize}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DLUMIVANE_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target lumivane_monkey suite_resources --parallel "${JOBS:-4}"

xvfb_pid=""
# Nothing goes to the system's temporary folder: the pipe lies in the build.
fifo="$build/xvfb-display-$$.fifo"
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -f "$fifo"
}
trap cleanup EXIT
if [ -z "${MONKEY_DISPLAY:-}" ]; then
  # Xvfb picks a free display itself and writes its number once it is ready.
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 n <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  rm -f "$fifo"
  export DISPLAY=":$n"
else
  export DISPLAY=$MONKEY_DISPLAY
fi
export QT_QPA_PLATFORM=xcb
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:handle_abort=1:print_summary=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

if (($# == 0)); then set -- --all; fi
# The sanitizers make every step slower: more time before a step counts as hung.
"$build/tests/monkey/lumivane_monkey" --minutes "$minutes" --seed "${SEED:-1000}" --steps 60 \
  --step-seconds 180 --run-seconds 900 "$@"
