#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang clang-format git
  libgtest-dev libgmock-dev libbenchmark-dev
  nettle-dev libsodium-dev libsqlite3-dev
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-symbola librsvg2-bin
  libicu-dev
  xvfb xauth xclip x11-utils
  dpkg-dev file man-db
  libzxcvbn-dev diceware liboath-dev oathtool syncthing libcli11-dev
  wl-clipboard tzdata
  curl jq iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
