#!/usr/bin/env bash
# The monkey over every scene of the game: seeded random input, the autoplay player ending each scene
# after each burst. Fails (exit 3) on a crash, an exception, a sanitizer report or a stuck state, printing
# the seed and the replay script.
#   tools/monkey.sh [--events N] [--seed S] [--build DIR]
# Defaults: 100000 events, seed 1, the sanitizer build (build/asan). The replay script of the last run is
# DIR/monkey-replay.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
events=100000
seed=1
build="$root/build/asan"
while (($#)); do
  case "$1" in
    --events) events="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    *) echo "usage: tools/monkey.sh [--events N] [--seed S] [--build DIR]" >&2; exit 2 ;;
  esac
done
bin="$build/dental-clinic"
[ -x "$bin" ] || { echo "monkey: no program at $bin (build it first)" >&2; exit 2; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/tools/lsan.supp"
exec "$bin" --root "$root" --monkey "$events" --seed "$seed" --monkey-replay "$build/monkey-replay.txt"
