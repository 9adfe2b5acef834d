#!/usr/bin/env bash
# Installs the Debian 12 packages Lumivane needs to build, run and test.
# Installs only what is missing; safe to run again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libsqlite3-dev
  gemmi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libx11-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq "${missing[@]}"
