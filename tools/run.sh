#!/usr/bin/env bash
# Sets up, builds and runs the game in its window (arguments are passed on, e.g. --scene "GamePlay Pinguin";
# with --headless it runs without a window).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j "$(nproc)" --target dental-clinic
exec ./build/plain/dental-clinic "$@"
