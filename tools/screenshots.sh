#!/usr/bin/env bash
# Refreshes docs/screenshots/<picture>.png for every row of the table below: each drawn headless with the
# software renderer (the same drawing code as the window) at the time given, while a script or the
# autoplay player plays, if the row says so. Add a row when a scene is added.
#   BUILD_DIR  the build to use (default build/plain; it is built first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build/plain}

# scene name | picture | seconds | script file, or "autoplay" (optional)
table='
Demo|demo|10.6|scripts/demo.txt
Splash|splash|1.5|
MainMenu|main_menu|7.5|
MainMenu|grown_up_gate|9.6|scripts/gate.txt
Selection|selection|6|
Talking Pinguin|talking_pinguin|16|
Talking Panda|talking_panda|15|
Talking Piggy|talking_piggy|23|
GamePlay Pinguin|gameplay_pinguin|11.5|scripts/pinguin_lamp.txt
GamePlay Pinguin|gameplay_pinguin_brushing|60|autoplay
GamePlay Pinguin|gameplay_pinguin_end|86|autoplay
GamePlay Panda|gameplay_panda|11.5|scripts/pinguin_lamp.txt
GamePlay Panda|gameplay_panda_brushing|56|autoplay
GamePlay Panda|gameplay_panda_end|68.5|autoplay
GamePlay Piggy|gameplay_piggy|7.5|autoplay
GamePlay Piggy|gameplay_piggy_brushing|15|autoplay
GamePlay Piggy|gameplay_piggy_root_canal|46|autoplay
GamePlay Piggy|gameplay_piggy_stone_pieces|53.6|autoplay
GamePlay Piggy|gameplay_piggy_end|91.5|autoplay
GamePlay Squirrel|gameplay_squirrel|10.5|autoplay
GamePlay Squirrel|gameplay_squirrel_grinding|18|autoplay
GamePlay Squirrel|gameplay_squirrel_second_table|64|autoplay
GamePlay Squirrel|gameplay_squirrel_end|97.5|autoplay
'

if [ ! -x "$build/dental-clinic" ] || [ -z "${BUILD_DIR:-}" ]; then
  bash tools/setup.sh
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target dental-clinic
fi
mkdir -p docs/screenshots
status=0
while IFS='|' read -r name file seconds script; do
  [ -n "$name" ] || continue
  args=(--headless --scene "$name" --screenshot "$seconds:docs/screenshots/$file.png")
  case "$script" in
    "") args+=(--max-seconds "$seconds") ;;
    autoplay) args+=(--autoplay) ;;  # the run ends with the treatment
    *) args+=(--max-seconds "$seconds" --script "$script") ;;
  esac
  if "$build/dental-clinic" "${args[@]}"; then
    echo "docs/screenshots/$file.png"
  else
    echo "screenshots: scene \"$name\" failed" >&2
    status=1
  fi
done <<<"$table"
exit $status
