#!/usr/bin/env bash
# Runs one libFuzzer target of fuzz/ (built into build/fuzz with clang, the address and undefined-behaviour
# sanitizers on) over its seed corpus: the repository's own files of that kind (scenes and prefabs,
# scripts) and fuzz/corpus/TARGET (earlier finds and hand-made seeds), with the JSON dictionary.
#   tools/fuzz.sh TARGET SECONDS      run for that long
#   tools/fuzz.sh TARGET --runs N     run N inputs (what CI does)
# TARGET is scene, script, settings or prefs. New inputs go to build/fuzz/corpus/TARGET; a crash is written
# to build/fuzz/crashes/ and the run fails: copy it into fuzz/corpus/TARGET and make it a test case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: tools/fuzz.sh scene|script|settings|prefs SECONDS | --runs N" >&2; exit 2; }
(($# == 2 || $# == 3)) || usage
target="$1"
case "$target" in scene | script | settings | prefs) ;; *) usage ;; esac
limit=()
if [ "$2" = --runs ]; then
  (($# == 3)) || usage
  limit=(-runs="$3")
else
  limit=(-max_total_time="$2")
fi
build="$root/build/fuzz"
bin="$build/${target}_fuzz"
if [ ! -x "$bin" ] || [ -n "${FUZZ_REBUILD:-}" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDENTAL_FUZZ=ON -DDENTAL_BENCH=OFF >/dev/null
  cmake --build "$build" -j "${FUZZ_JOBS:-4}" --target "${target}_fuzz"
fi
# The seeds: every file of the kind the repository holds, so files that land later are covered too.
seeds="$build/seeds/$target"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus/$target" "$build/crashes"
case "$target" in
  scene) find "$root/scenes" "$root/tests/data" -name '*.json' -exec cp --backup=numbered -t "$seeds" {} + ;;
  script) find "$root/scripts" -name '*.txt' -exec cp --backup=numbered -t "$seeds" {} + ;;
  settings | prefs) ;;  # the game writes these itself: fuzz/corpus holds real ones
esac
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/tools/lsan.supp"
# A scene is tens of kilobytes: inputs may grow to the size of the largest seed.
exec "$bin" "${limit[@]}" -dict="$root/fuzz/json.dict" -max_len=400000 -timeout=20 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
  "$build/corpus/$target" "$seeds" "$root/fuzz/corpus/$target"
