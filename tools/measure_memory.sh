#!/usr/bin/env bash
# Measures the resident memory of the running window: starts the game under Xvfb on a scene (default
# Demo), waits a few seconds of play, and prints VmRSS and its peak (VmHWM) from /proc. Goal: under 120 MB.
#   BUILD_DIR  the build to measure (default build/plain)
#   usage: tools/measure_memory.sh [SCENE] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/${BUILD_DIR:-build/plain}/dental-clinic"
scene=${1:-Demo}
wait_s=${2:-4}
[ -x "$bin" ] || { echo "measure_memory: build $bin first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a sh -c 'echo $$ > "$1"; shift; exec "$@"' sh "$tmp/pid" \
  "$bin" --scene "$scene" --max-seconds "$((wait_s + 2))" --data-dir "$tmp/data" 2>"$tmp/err" &
runner=$!
for _ in $(seq 50); do [ -s "$tmp/pid" ] && break; sleep 0.1; done
sleep "$wait_s"
pid=$(cat "$tmp/pid")
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
wait "$runner" || { cat "$tmp/err" >&2; exit 3; }
echo "scene \"$scene\" after ${wait_s} s: VmRSS $((rss / 1024)) MB (peak $((hwm / 1024)) MB)"
