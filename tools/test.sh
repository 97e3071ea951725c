#!/usr/bin/env bash
# Sets up, builds and runs every test three times: a plain gcc build, a gcc build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a plain clang build. Fails on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=$(nproc)
for variant in plain asan clang; do
  dir="build/$variant"
  compiler=()
  [ "$variant" = clang ] && compiler=(-DCMAKE_CXX_COMPILER=clang++-14)
  sanitize=OFF
  [ "$variant" = asan ] && sanitize=ON
  bench=ON
  [ "$variant" = asan ] && bench=OFF  # benchmarks are measured in the plain build; clang only builds them
  cmake -S . -B "$dir" "${compiler[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDENTAL_SANITIZE="$sanitize" \
    -DDENTAL_BENCH="$bench" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant) =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$root/tools/lsan.supp" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
echo "== the desktop package (native and arm64) =="
bash tools/package_check.sh
