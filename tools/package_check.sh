#!/usr/bin/env bash
# The desktop package, as CI checks it: builds the Debian package from the plain build, installs it with
# apt, runs the installed program headless on the road of the four patients from another folder (its
# trace must be the build tree's, byte for byte), and validates the desktop entry and the metainfo with
# Debian's validators. Then cross-builds the same package for 64-bit ARM and plays the same road under
# qemu-user: its trace must be byte-identical to the native one.
#   BUILD_DIR  the native build (default build/plain; it must be built already)
#   ARM_DIR    the cross-build folder (default build/arm64)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build/plain}
arm=${ARM_DIR:-build/arm64}
jobs=$(nproc)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
road=(--headless --autoplay-count 4)

echo "== package (native) =="
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dental-clinic_*_"$(dpkg --print-architecture)".deb)
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
  --reinstall "$(realpath "$deb")" >/dev/null
dpkg-query -W -f='installed ${Package} ${Version} ${Architecture}\n' dental-clinic
"$build/dental-clinic" "${road[@]}" --trace "$work/native.jsonl"
(cd "$work" && /usr/bin/dental-clinic "${road[@]}" --trace "$work/installed.jsonl")
cmp "$work/native.jsonl" "$work/installed.jsonl"
echo "installed program: the road's trace is the build tree's ($(wc -l <"$work/native.jsonl") records)"
desktop-file-validate /usr/share/applications/dental-clinic.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.DentalClinic.metainfo.xml
man -l /usr/share/man/man6/dental-clinic.6.gz >/dev/null

echo "== package (arm64, cross-built) =="
cmake --no-warn-unused-cli -S . -B "$arm" --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDENTAL_TESTS=OFF -DDENTAL_BENCH=OFF >/dev/null
cmake --build "$arm" -j "$jobs" --target dental-clinic desktop_files >/dev/null
(cd "$arm" && cpack -G DEB >/dev/null)
arm_deb=$(ls "$arm"/dental-clinic_*_arm64.deb)
dpkg-deb -f "$arm_deb" Architecture Depends
mkdir -p "$work/arm64"
dpkg-deb -x "$arm_deb" "$work/arm64"
file -b "$work/arm64/usr/bin/dental-clinic" | grep -q "ARM aarch64"
start=$(date +%s%N)
(cd "$work" && qemu-aarch64 "$work/arm64/usr/bin/dental-clinic" "${road[@]}" --trace "$work/arm64.jsonl")
ms=$((($(date +%s%N) - start) / 1000000))
cmp "$work/native.jsonl" "$work/arm64.jsonl"
echo "arm64 under qemu-user: the road in ${ms} ms, its trace identical to the native one"
