#!/usr/bin/env bash
# Runs every benchmark on one core and prints one table: figure, value, unit, goal, pass or not. Not part
# of CI's pass or fail: the figures are for the notes on a change.
#   BUILD_DIR   the build to measure (default build/plain; made RelWithDebInfo with benchmarks if missing)
#   BENCH_CORE  the core every benchmark runs on (default 2)
#   usage: tools/bench.sh            (each benchmark's own output goes to BUILD_DIR/bench-logs/)
# A benchmark reports a figure as a line "FIGURE <key> <value> <unit>" on standard output.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BUILD_DIR:-build/plain}"
core=${BENCH_CORE:-2}
export ROOT="$root" BUILD_DIR="${BUILD_DIR:-build/plain}" BENCH_CORE="$core"

# The benchmarks: one command a line, run in the build folder under `taskset -c $BENCH_CORE`, with ROOT
# (the project's folder), BUILD_DIR and BENCH_CORE in the environment. One that is not there (exit 127)
# is reported as not built.
benchmarks=(
  "./workload 3600 0"
  "./workload 3600 2000"
  "./autoplay_bench"
  "./scene_load_bench"
  "./render_bench"
  "./physics_bench"
  "./timers_bench"
  "./analytics_bench"
  "./startup_bench"
  "./alloc_bench"
  "./road_bench"
  "CORE=\$BENCH_CORE \$ROOT/tools/window_bench.sh"
)

# The figures with a goal: key, then <= or >= and the goal. Any other key a benchmark prints is shown
# with goal "-".
goals=(
  "workload_us <= 2.5"
  "workload_2000_tweens_us <= 25"
  "allocs_per_frame_workload <= 0"
  "allocs_per_frame_idle_treatment <= 0"
  "allocs_per_frame_road <= 0"
  "road_speedup >= 3000"
  "road_heaviest_frame_ms <= 2"
  "treatment_heaviest_frame_us <= 100"
  "load_ms_gameplay_pinguin <= 2"
  "load_ms_gameplay_panda <= 2"
  "load_ms_gameplay_piggy <= 2"
  "load_ms_gameplay_squirrel <= 2"
  "load_ms_main_menu <= 1"
  "load_ms_selection <= 1"
  "load_ms_6400_objects <= 20"
  "window_frame_cpu_median_ms <= 3"
  "window_frame_cpu_p99_ms <= 6"
  "window_worst_frame_ms <= 16.7"
  "window_idle_menu_percent <= 10"
  "window_idle_treatment_percent <= 10"
  "window_rss_mb <= 60"
  "window_cold_start_ms <= 150"
  "headless_rss_mb <= 15"
  "headless_cold_start_ms <= 10"
)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDENTAL_SANITIZE=OFF -DDENTAL_BENCH=ON \
    >/dev/null || exit 2
fi
cmake --build "$build" -j"${BUILD_JOBS:-5}" >/dev/null || { echo "bench: the build failed" >&2; exit 2; }

logs="$build/bench-logs"
mkdir -p "$logs"
figures="$logs/figures.txt"
: >"$figures"
for cmd in "${benchmarks[@]}"; do
  log="$logs/$(echo "$cmd" | tr -c 'A-Za-z0-9_\n' '_' | sed 's/^_*//').log"
  echo "bench: $cmd" >&2
  (cd "$build" && taskset -c "$core" bash -c "$cmd") >"$log" 2>&1
  rc=$?
  if [ "$rc" -eq 0 ]; then
    grep -E '^FIGURE [a-z0-9_]+ [0-9.eE+-]+ [A-Za-z%]+$' "$log" >>"$figures"
  elif [ "$rc" -eq 127 ]; then
    echo "bench: $cmd is not built" >&2
  else
    # Figures printed before the failure are not trusted.
    echo "bench: $cmd failed with exit code $rc (see $log)" >&2
  fi
done

# One row per key: the goals' keys in their order, then any other key in the order it was printed. A key
# printed twice keeps its last value.
awk -v goals="$(printf '%s\n' "${goals[@]}")" '
  BEGIN {
    n = split(goals, g, "\n")
    for (i = 1; i <= n; i++) { split(g[i], f, " "); key[++k] = f[1]; op[f[1]] = f[2]; goal[f[1]] = f[3]; known[f[1]] = 1 }
  }
  { value[$2] = $3; unit[$2] = $4; if (!($2 in known) && !($2 in seen)) { extra[++e] = $2; seen[$2] = 1 } }
  END {
    printf "%-34s %12s %-8s %-10s %s\n", "figure", "value", "unit", "goal", "result"
    for (i = 1; i <= k; i++) row(key[i])
    for (i = 1; i <= e; i++) row(extra[i])
  }
  function row(x,   r, gl) {
    gl = (x in op) ? op[x] " " goal[x] : "-"
    if (!(x in value)) { printf "%-34s %12s %-8s %-10s %s\n", x, "-", "", gl, "not measured"; return }
    if (!(x in op)) r = "-"
    else if (op[x] == "<=") r = (value[x] + 0 <= goal[x] + 0) ? "pass" : "not met"
    else r = (value[x] + 0 >= goal[x] + 0) ? "pass" : "not met"
    printf "%-34s %12s %-8s %-10s %s\n", x, value[x], unit[x], gl, r
  }' "$figures"
