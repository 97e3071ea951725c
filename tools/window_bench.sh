#!/usr/bin/env bash
# The window's benchmark: plays the road of four patients with their intros by the autoplay player in the
# real window under Xvfb, at 1280x720, with SDL's software renderer (what a machine without a graphics
# card gets), and measures what a player's machine pays for it:
#   window_frame_cpu_median_ms, window_frame_cpu_p99_ms  CPU time of a frame (drawing, presenting, events
#                                                        and the engine's step), over every frame of the road
#   window_worst_frame_ms      the longest frame's work in wall time (the pacing's sleep left out)
#   window_rss_mb              peak resident memory on the road
#   window_cold_start_ms       launch to the first frame presented
#   window_idle_menu_percent, window_idle_treatment_percent
#                              CPU time over wall time while the main menu and a treatment room wait for a
#                              touch (no autoplay player, no input)
# and the median CPU time of a frame in each scene. Each figure is one "FIGURE key value unit" line.
#   BUILD_DIR  the build to measure (default build/plain)
#   CORE       the core the game runs on (default 6); XCORE the X server's (default 7)
#   COUNT      patients on the road (default 4; 1 is a quick look at the first treatment)
#   KEEP       a folder to keep the frame files in (default: none)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/${BUILD_DIR:-build/plain}/dental-clinic"
core=${CORE:-6}
xcore=${XCORE:-7}
count=${COUNT:-4}
[ -x "$bin" ] || { echo "window_bench: build $bin first" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "window_bench: needs Xvfb" >&2; exit 2; }
tmp=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# An X server of our own, large enough for a 1280x720 window wherever a window manager would put it.
exec 3>"$tmp/display"
taskset -c "$xcore" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
[ -s "$tmp/display" ] || { echo "window_bench: Xvfb did not start" >&2; exit 3; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# No SDL_RENDER_DRIVER: under Xvfb OpenGL is rasterised on the CPU, and the game then picks SDL's
# software renderer by itself, as it does on a player's machine without a graphics card.
unset SDL_RENDER_DRIVER

# A fresh data folder holding the window's place: 1280x720 at the top left.
fresh_data() {
  rm -rf "$tmp/data"
  mkdir -p "$tmp/data"
  echo '{"x":0,"y":0,"width":1280,"height":720,"fullscreen":false}' >"$tmp/data/window.json"
}

# The road, frame by frame.
fresh_data
DENTAL_FRAME_STATS="$tmp/road.txt" sh -c 'date +%s.%N >"$1"; shift; exec "$@"' sh "$tmp/launched" \
  taskset -c "$core" "$bin" --autoplay --autoplay-count "$count" --seed 1 --data-dir "$tmp/data" \
  2>"$tmp/road.err" || { cat "$tmp/road.err" >&2; exit 3; }

# CPU over wall time of a scene left waiting: from second 6 to second 12 of its run.
idle_percent() {
  fresh_data
  taskset -c "$core" "$bin" --scene "$1" --seed 1 --max-seconds 14 --data-dir "$tmp/data" 2>>"$tmp/idle.err" &
  local pid=$! hz t0 t1 c0 c1
  hz=$(getconf CLK_TCK)
  sleep 6
  c0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  t0=$(date +%s.%N)
  sleep 6
  c1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  t1=$(date +%s.%N)
  wait "$pid" || { cat "$tmp/idle.err" >&2; exit 3; }
  awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }'
}
idle_menu=$(idle_percent MainMenu)
idle_treatment=$(idle_percent "GamePlay Pinguin")

[ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$tmp/road.txt" "$KEEP/"

python3 - "$tmp/road.txt" "$(cat "$tmp/launched")" "$idle_menu" "$idle_treatment" <<'EOF'
import sys
path, launched, idle_menu, idle_treatment = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
frames, scenes, first, whole, rss = [], {}, None, None, None
for line in open(path):
    f = line.split()
    if f[0] == "first_present_realtime":
        first = float(f[1])
    elif f[0] == "first_whole_present_realtime":
        whole = float(f[1])
    elif f[0] == "peak_rss":
        rss = float(f[1]) / 1024  # kB
    elif f[0] == "frame" and f[1] != "cpu_ms":
        cpu, work, interval, scene = float(f[1]), float(f[2]), float(f[3]), " ".join(f[4:])
        frames.append((cpu, work, interval, scene))
        scenes.setdefault(scene, []).append(cpu)

def quantile(xs, q):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(q * (len(xs) - 1) + 0.5))]

cpu = [f[0] for f in frames]
worst = max(frames, key=lambda f: f[1])
print(f"{len(frames)} frames, {len(scenes)} scenes; longest frame {worst[1]:.2f} ms in \"{worst[3]}\"; "
      f"longest interval between frames {max(f[2] for f in frames):.2f} ms")
for name, xs in scenes.items():
    print(f"  {name:28s} {len(xs):6d} frames  cpu median {quantile(xs, 0.5):6.2f} ms  "
          f"p99 {quantile(xs, 0.99):6.2f} ms  max {max(xs):7.2f} ms")
# The process's CPU over a frame's interval counts the workers' rasterising while the game's thread
# sleeps; the game thread's own work (wall time less the sleep) beside it, for comparison (not a figure).
work = [f[1] for f in frames]
print(f"game thread's work: median {quantile(work, 0.5):.2f} ms, p99 {quantile(work, 0.99):.2f} ms; "
      f"{sum(1 for f in frames if f[0] > f[1] + 3)} frames whose CPU exceeds their work by over 3 ms")
print(f"FIGURE window_frame_cpu_median_ms {quantile(cpu, 0.5):.3f} ms")
print(f"FIGURE window_frame_cpu_p99_ms {quantile(cpu, 0.99):.3f} ms")
print(f"FIGURE window_worst_frame_ms {worst[1]:.2f} ms")
print(f"FIGURE window_rss_mb {rss:.1f} MB")
print(f"FIGURE window_cold_start_ms {(first - launched) * 1e3:.1f} ms")
# The first frame shown with every drawing of the first scene (the first frame may show only its
# background while the workers make its art).
print(f"FIGURE window_first_whole_frame_ms {(whole - launched) * 1e3:.1f} ms")
print(f"FIGURE window_idle_menu_percent {idle_menu} percent")
print(f"FIGURE window_idle_treatment_percent {idle_treatment} percent")
EOF
