#!/usr/bin/env bash
# Sets up, builds and runs every test three times: a plain gcc build, a gcc build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a plain clang build; then the monkey's short form
# in the sanitizer build, the road of four patients, and each fuzz target for a fixed number of inputs.
# The tests and the road run where no network but loopback exists (a network namespace of their own), so
# traffic to anywhere else fails loudly. Fails on the first failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/setup.sh
jobs=$(nproc)
# Runs a command in a network namespace of its own with only loopback up (where namespaces cannot be
# made, says so and fails: the guard is part of the run).
offline() {
  unshare -n sh -c 'ip link set lo up && exec "$@"' offline "$@"
}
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
    offline ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/tools/lsan.supp"
echo "== the road of four patients (asan, loopback only) =="
offline build/asan/dental-clinic --headless --autoplay-count 4 --trace /dev/null
echo "== monkey (asan) =="
offline tools/monkey.sh --events 100000 --build build/asan
echo "== fuzzers =="
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDENTAL_FUZZ=ON \
  -DDENTAL_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target scene_fuzz script_fuzz settings_fuzz prefs_fuzz
for target in scene script settings prefs; do
  # A scene is built and played for each input; a preferences file is written durably (fsync) twice.
  case "$target" in scene | prefs) runs=3000 ;; *) runs=20000 ;; esac
  log="build/fuzz/$target.log"
  if ! offline tools/fuzz.sh "$target" --runs "$runs" >"$log" 2>&1; then
    cat "$log"
    exit 1
  fi
  echo "$target: $(grep -E '^(Done|stat::number_of_executed_units)' "$log" | head -n 1)"
done
echo "== the desktop package (native and arm64) =="
bash tools/package_check.sh
