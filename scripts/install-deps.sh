#!/usr/bin/env bash
# Installs the Debian packages Brennic builds and tests with; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libtinyxml2-dev
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev
  libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev
  ccache
  libcli11-dev
  libsqlite3-dev sqlite3 nettle-dev
  libopenmpi-dev openmpi-bin
  librsvg2-bin dpkg-dev desktop-file-utils appstream shared-mime-info xdg-utils
  libglib2.0-bin bash-completion groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
