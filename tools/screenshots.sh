#!/usr/bin/env bash
# Refreshes docs/screenshots/<file>.png for every scene in the table below whose scene file exists: each
# drawn headless with the software renderer (the same drawing code as the window) at the time given,
# optionally while a script plays. Add a row when a scene is added.
#   BUILD_DIR  the build to use (default build/plain; it is built first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${BUILD_DIR:-build/plain}

# scene name | scene file (under scenes/, without .json) | seconds | script (optional)
table='
Demo|demo|10.6|scripts/demo.txt
Splash|splash|1.5|
MainMenu|main_menu|1.5|
Selection|selection|1.5|
Talking Pinguin|talking_pinguin|2|
Talking Panda|talking_panda|2|
Talking Piggy|talking_piggy|2|
GamePlay Pinguin|gameplay_pinguin|11.5|scripts/pinguin_lamp.txt
GamePlay Panda|gameplay_panda|2|
GamePlay Piggy|gameplay_piggy|2|
GamePlay Squirrel|gameplay_squirrel|2|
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
  [ -f "scenes/$file.json" ] || continue
  args=(--headless --scene "$name" --max-seconds "$seconds" --screenshot "$seconds:docs/screenshots/$file.png")
  [ -n "$script" ] && args+=(--script "$script")
  if "$build/dental-clinic" "${args[@]}"; then
    echo "docs/screenshots/$file.png"
  else
    echo "screenshots: scene \"$name\" failed" >&2
    status=1
  fi
done <<<"$table"
exit $status
