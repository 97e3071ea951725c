#!/usr/bin/env bash
# Sets up, builds and runs the game. Until the window front end lands, it plays the demo scene headless
# with its script and prints the trace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j "$(nproc)" --target dental-clinic
exec ./build/plain/dental-clinic --headless --script scripts/demo.txt --trace - "$@"
