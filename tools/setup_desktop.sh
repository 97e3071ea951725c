#!/usr/bin/env bash
# Installs the Debian packages the desktop package needs, when they are missing: the icons' drawing
# (rsvg-convert), the package's making and checking (dpkg-dev, desktop-file-validate, appstreamcli),
# and the 64-bit ARM cross-build with its emulator (Debian's cross toolchain, the arm64 libraries
# through multiarch, qemu-user). Called by tools/setup.sh.
set -euo pipefail
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
packages=(
  librsvg2-bin dpkg-dev file desktop-file-utils appstream man-db x11-utils
  crossbuild-essential-arm64 qemu-user
  libsdl2-dev:arm64 libsdl2-image-dev:arm64 libsdl2-ttf-dev:arm64 libsdl2-mixer-dev:arm64
  libjack-jackd2-dev:arm64 libbox2d-dev:arm64 libsqlite3-dev:arm64 libcurl4-openssl-dev:arm64
)
updated=0
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo_cmd[@]}" dpkg --add-architecture arm64
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  ((updated)) || "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
