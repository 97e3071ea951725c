#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a plain build and one under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=$(nproc)
for variant in plain asan; do
  dir="build/$variant"
  sanitize=OFF
  [ "$variant" = asan ] && sanitize=ON
  bench=ON
  [ "$variant" = asan ] && bench=OFF  # benchmarks are measured in the plain build only
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDENTAL_SANITIZE="$sanitize" -DDENTAL_BENCH="$bench" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant) =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$root/tools/lsan.supp" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
