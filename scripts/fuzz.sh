#!/usr/bin/env bash
# Builds the fuzz targets of the readers with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/ (or
# $FUZZ_BUILD_DIR), and runs one of them for a given time.
#
# Usage: scripts/fuzz.sh TARGET [SECONDS] [LIBFUZZER-OPTION...]
#   TARGET   cif, symmetry, worksheet or rdb (see tests/fuzz/)
#   SECONDS  how long to fuzz; 300 unless given
# The run starts from the target's seed corpus (tests/fuzz/corpus/TARGET)
# and keeps the inputs it finds in build-fuzz/corpus/TARGET for the next
# run; an input that fails is written to build-fuzz/crashes/TARGET/ and can
# be replayed alone with build-fuzz/tests/fuzz/fuzz_TARGET FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: $0 cif|symmetry|worksheet|rdb [SECONDS] [LIBFUZZER-OPTION...]" >&2; exit 2; }
(($# >= 1)) || usage
target=$1
shift
case $target in cif | symmetry | worksheet | rdb) ;; *) usage ;; esac
seconds=300
if (($# >= 1)) && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

# clang and the sanitizer and libFuzzer runtimes of Debian 12 (clang 14).
packages=(clang libclang-rt-14-dev cmake ninja-build libsqlite3-dev gemmi-dev)
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${packages[@]}"
fi

build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMIVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target "fuzz_$target" --parallel "${JOBS:-$(nproc)}"

corpus=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$corpus" "$crashes"
exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" "$@" "$corpus" "$root/tests/fuzz/corpus/$target"
