#!/usr/bin/env bash
# The program as the user sees it, beside Jmol and a bare GL program, on one
# X display (Xvfb with Mesa's software OpenGL):
#   on-screen   milliseconds from starting the program to the structure's
#               pixels on the screen (bench_onscreen_watch grabs the screen)
#   stages      from the program's timing log: main, window painted, each
#               load step (its sheet's title), first frame with the model
#   drag fps    frames that reached the screen per second while the model is
#               dragged with the mouse (xdotool), from the timing log
#   peak MB     maximum resident set (/usr/bin/time -v)
# for the bundled example, a Pm-3m structure of 9,984 atoms, a 5 x 5 x 5
# block of the CLO zeolite written as one P1 cell, and P1 cells of 100,000
# and 1,000,000 atoms.  Jmol (Debian package jmol) loads the same atoms
# (autobond off, the load below gives the same count, which is checked) into
# a drawing area of the same size; the bare GL program draws the same
# triangles and gives the driver's own rate.
#
# usage: bench/onscreen.sh [build-dir] [case...]
#   build-dir  a Release build with lumivane, bench_onscreen_files,
#              bench_onscreen_watch and bench_render_bare_gl (build-release)
#   case       example pm3m_10k clo_5x5x5 p1_100k p1_1m (all by default)
# environment:
#   DISPLAY        the X display (default :55)
#   BASELINE       another lumivane binary (built with the timing log) to
#                  run beside this one, e.g. the program before a change
#   JMOL=0         skip Jmol;  BARE=0  skip the bare GL program
#   DRAG_SECONDS   length of the drag (default 4)
#   JMOL_HEAP      Jmol's Java heap (default 512m as /usr/bin/jmol sets it;
#                  the 1,000,000-atom case uses 4g, which it needs)
# Times are printed, never judged: nothing here fails on a slow machine.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-release}
shift || true
[[ $build = /* ]] || build=$here/$build
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(example pm3m_10k clo_5x5x5 p1_100k p1_1m)
export DISPLAY=${DISPLAY:-:55}
export QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
drag_seconds=${DRAG_SECONDS:-4}
work=$(mktemp -d /tmp/lumivane-onscreen.XXXXXX)
trap 'rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }

# The input files.
"$build/bench/bench_onscreen_files" "$work" >/dev/null || exit 1
python3 "$here/bench/clo_block.py" "$here/tests/data/zeolite_clo.cif" 5 "$work/clo_5x5x5.cif" >/dev/null || exit 1
cp "$here/examples/NaCl.cif" "$work/NaCl.cif"

file_of() {
  case $1 in
    example) echo "$work/NaCl.cif" ;;
    *) echo "$work/$1.cif" ;;
  esac
}
# Jmol's load of the same atoms: the cell's contents (the symmetry applied
# over one cell), with the atoms on its faces (packed, within 1e-4) where the structure
# has any; the P1 cells without face atoms as they are.
jmol_load() {
  case $1 in
    p1_100k | p1_1m) echo "load '$2'" ;;
    pm3m_10k) echo "load '$2' {1 1 1}" ;;
    *) echo "load '$2' {1 1 1} packed 0.0001" ;;
  esac
}

# Ends the program that /usr/bin/time (process $1) runs, and waits for time.
stop() {
  local child
  child=$(pgrep -P "$1" | head -1)
  [ -n "$child" ] && kill -TERM "$child" 2>/dev/null
  wait "$1" 2>/dev/null
}

peak_mb() { awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$1"; }

# Drags from the middle of the window's drawing area for drag_seconds, in
# steps of 4 pixels every 10 ms, right then left.
drag() {
  local win=$1 x=$2 y=$3 steps=$((drag_seconds * 100)) args=() i
  args+=(mousemove --window "$win" "$x" "$y" mousedown 1)
  for ((i = 0; i < steps; i++)); do
    if (((i / 50) % 2 == 0)); then args+=(mousemove_relative -- 4 1); else args+=(mousemove_relative -- -4 -1); fi
    args+=(sleep 0.01)
  done
  args+=(mouseup 1)
  xdotool "${args[@]}"
}

# Runs one lumivane binary on a file; prints "on-screen-ms first-frame-ms
# fps peak-MB" and the stages to $work/<tag>.stages.
run_lumivane() {
  local tag=$1 binary=$2 file=$3
  local log=$work/$tag.log timing=$work/$tag.time t0 pid shown win
  rm -f "$log"
  t0=$(now_ms)
  LUMIVANE_TIMING_LOG=$log /usr/bin/time -v -o "$timing" "$binary" "$file" >/dev/null 2>&1 &
  pid=$!
  shown=$("$build/bench/bench_onscreen_watch" "$(basename "$file" .cif)" "$t0" 1500 600 | awk '{print $1}')
  # The first frame with the model, from the log.
  for _ in $(seq 1 6000); do grep -q "frame model" "$log" 2>/dev/null && break; sleep 0.05; done
  sleep 0.5
  win=$(xdotool search --name "^$(basename "$file" .cif)$" 2>/dev/null | tail -1)
  local drag_start drag_end
  drag_start=$(now_ms)
  [ -n "$win" ] && drag "$win" 312 176
  drag_end=$(now_ms)
  sleep 0.3
  stop "$pid"
  awk -v t0="$t0" -v ds="$drag_start" -v de="$drag_end" -v shown="${shown:-timeout}" -v peak="$(peak_mb "$timing")" '
    { t = $1; $1 = ""; sub(/^ /, ""); what = $0 }
    what == "main" && !m { m = t; stage = stage sprintf("main %.0f", t - t0) }
    what == "window painted" { stage = stage sprintf(" | window %.0f", t - t0); last = t }
    what ~ /^step-begin / { sub(/^step-begin /, "", what); b[what] = t }
    what ~ /^step-end / { sub(/^step-end /, "", what); stage = stage sprintf(" | %s %.0f", what, t - b[what]); last = t }
    what == "frame model" && !first { first = t; stage = stage sprintf(" | first frame %.0f (at %.0f)", t - last, t - t0) }
    what == "frame model" && t >= ds && t <= de + 200 { n++; if (!f0) f0 = t; f1 = t }
    END {
      fps = (n > 1 && f1 > f0) ? (n - 1) * 1000 / (f1 - f0) : 0
      printf "%s %.0f %.2f %s\n", shown, first ? first - t0 : -1, fps, peak
      print stage > "/dev/stderr"
    }' "$log" 2>"$work/$tag.stages"
}

run_jmol() {
  local tag=$1 file=$2 case=$3
  local out=$work/$tag.out timing=$work/$tag.time t0 pid shown heap count
  heap=${JMOL_HEAP:-512m}
  [ "$case" = p1_1m ] && heap=${JMOL_HEAP:-4g}
  t0=$(now_ms)
  /usr/bin/time -v -o "$timing" java -Xmx"$heap" -jar /usr/share/jmol/Jmol.jar -o -L -g624x353 \
    -J "set autobond false; $(jmol_load "$case" "$file"); print 'ATOMS ' + {*}.count" >"$out" 2>&1 &
  pid=$!
  shown=$("$build/bench/bench_onscreen_watch" "$(basename "$file" .cif)" "$t0" 1500 600 | awk '{print $1}')
  for _ in $(seq 1 600); do grep -q "^ATOMS" "$out" && break; sleep 0.1; done
  sleep 0.5
  stop "$pid"
  count=$(awk '/^ATOMS/ {print $2}' "$out")
  echo "${shown:-timeout} ${count:-?} $(peak_mb "$timing")"
}

printf '%-10s %-9s %9s %9s %9s %8s %8s\n' case program atoms on-screen drag-fps peak-MB note
for c in "${cases[@]}"; do
  file=$(file_of "$c")
  read -r shown first fps peak < <(run_lumivane lumivane "$build/suite/Programs/lumivane" "$file")
  atoms=$(awk '$2 == "spheres" {print $3; exit}' "$work/lumivane.log" 2>/dev/null)
  printf '%-10s %-9s %9s %9s %9s %8s\n' "$c" lumivane "$atoms" "$shown" "$fps" "$peak"
  echo "           stages (ms): $(cat "$work/lumivane.stages")"
  if [ -n "${BASELINE:-}" ]; then
    read -r shown first fps peak < <(run_lumivane baseline "$BASELINE" "$file")
    printf '%-10s %-9s %9s %9s %9s %8s\n' "$c" baseline "" "$shown" "$fps" "$peak"
    echo "           stages (ms): $(cat "$work/baseline.stages")"
  fi
  if [ "${JMOL:-1}" != 0 ]; then
    read -r shown count peak < <(run_jmol jmol "$file" "$c")
    printf '%-10s %-9s %9s %9s %9s %8s\n' "$c" jmol "$count" "$shown" "-" "$peak"
  fi
  if [ "${BARE:-1}" != 0 ]; then
    line=$("$build/bench/bench_render_bare_gl" "$file" "$drag_seconds" 624 353 2>/dev/null)
    set -- $line
    printf '%-10s %-9s %9s %9s %9s %8s  %s triangles\n' "$c" bare-gl "${2:-?}" "-" "${8:-?}" "-" "${4:-?}"
  fi
done
