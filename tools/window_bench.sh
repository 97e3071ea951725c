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
  [ -n "${spid:-}" ] && kill "$spid" 2>/dev/null || true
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

# The time the machine's host took from the game's core and the X server's ("steal" in /proc/stat, in
# ticks of 10 ms), sampled every 10 ms on the X server's core while the road plays, so that a heavy frame
# can be set beside it. Not a figure: the figures count what they count either way.
sample_steal() {
  exec taskset -c "$xcore" nice -n 19 python3 - "$core" "$xcore" "$1" <<'PY'
import signal, sys, time
core, xcore, path = "cpu" + sys.argv[1], "cpu" + sys.argv[2], sys.argv[3]
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
rows = []
try:
    while True:
        steal = {}
        with open("/proc/stat") as stat:
            for line in stat:
                f = line.split()
                if f[0] in (core, xcore):
                    steal[f[0]] = f[8]
        rows.append(f"{time.time():.4f} {steal.get(core, 0)} {steal.get(xcore, 0)}\n")
        time.sleep(0.01)
finally:
    with open(path, "w") as out:
        out.writelines(rows)
PY
}

# The road, frame by frame.
fresh_data
sample_steal "$tmp/steal.txt" &
spid=$!
DENTAL_FRAME_STATS="$tmp/road.txt" sh -c 'date +%s.%N >"$1"; shift; exec "$@"' sh "$tmp/launched" \
  taskset -c "$core" "$bin" --autoplay --autoplay-count "$count" --seed 1 --data-dir "$tmp/data" \
  2>"$tmp/road.err" || { kill "$spid"; cat "$tmp/road.err" >&2; exit 3; }
kill "$spid"
wait "$spid" || true
spid=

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

[ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$tmp/road.txt" "$tmp/steal.txt" "$KEEP/"

python3 - "$tmp/road.txt" "$(cat "$tmp/launched")" "$idle_menu" "$idle_treatment" "$tmp/steal.txt" \
  "$core" "$xcore" <<'EOF'
import bisect, sys
path, launched, idle_menu, idle_treatment = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4]
steal_path, core, xcore = sys.argv[5], sys.argv[6], sys.argv[7]
frames, scenes, first, whole, rss = [], {}, None, None, None
details = []  # per frame: start (s), the game thread's CPU (ms), its page faults, its preemptions
for line in open(path):
    f = line.split()
    if f[0] == "first_present_realtime":
        first = float(f[1])
    elif f[0] == "first_whole_present_realtime":
        whole = float(f[1])
    elif f[0] == "peak_rss":
        rss = float(f[1]) / 1024  # kB
    elif f[0] == "frame" and f[1] != "cpu_ms":
        cpu, work, interval, scene = float(f[1]), float(f[2]), float(f[3]), " ".join(f[8:])
        frames.append((cpu, work, interval, scene))
        details.append((float(f[4]), float(f[5]), int(f[6]), int(f[7])))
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
# Stolen time: over the whole road, and beside each of the heaviest frames (the steal counted between
# the last sample before the frame began and the first after it ended: up to 10 ms either side).
samples = [tuple(float(x) for x in line.split()) for line in open(steal_path) if line.strip()]
times = [s[0] for s in samples]
def stolen(t0, t1, column):  # ms
    if not samples:
        return float("nan")
    a = max(0, bisect.bisect_right(times, t0) - 1)
    b = min(len(samples) - 1, bisect.bisect_left(times, t1))
    return (samples[b][column] - samples[a][column]) * 10
if samples:
    wall = samples[-1][0] - samples[0][0]
    for name, column in ((f"game's core {core}", 1), (f"X server's core {xcore}", 2)):
        ms = stolen(samples[0][0], samples[-1][0], column)
        print(f"stolen time over the road on the {name}: {ms:.0f} ms of {wall:.1f} s "
              f"({100 * ms / 1e3 / wall:.2f} %)")
    near = [i for i, fr in enumerate(frames) if stolen(details[i][0], details[i][0] + fr[2] / 1e3, 1) > 0]
    over = [i for i, fr in enumerate(frames) if fr[0] > 6]
    print(f"{len(near)} frames with stolen time on the game's core near them; of the {len(over)} frames "
          f"over 6 ms of CPU, {len(set(near) & set(over))}")
print("heaviest frames by the game thread's work (ms; steal: on the game's core / the X server's, near it):")
print("   frame  work    cpu thread faults preempted steal      scene")
for i in sorted(range(len(frames)), key=lambda i: -frames[i][1])[:12]:
    f_cpu, f_work, f_interval, f_scene = frames[i]
    start, thread, faults, preempted = details[i]
    end = start + f_interval / 1e3
    print(f"  {i:6d} {f_work:5.1f} {f_cpu:6.1f} {thread:6.1f} {faults:6d} {preempted:9d} "
          f"{stolen(start, end, 1):4.0f}/{stolen(start, end, 2):<4.0f} {f_scene}")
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
