#!/usr/bin/env bash
# Makes docs/screenshots/launcher.png: the installed game's entry in a desktop launcher (rofi's
# application list) on an Xvfb screen. Install the package first (tools/package_check.sh does); needs
# rofi and imagemagick (`apt-get install rofi imagemagick`), which only this picture uses.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in rofi import xvfb-run; do
  command -v "$tool" >/dev/null || { echo "launcher_screenshot: $tool is missing" >&2; exit 2; }
done
[ -f /usr/share/applications/dental-clinic.desktop ] || { echo "launcher_screenshot: install the package first" >&2; exit 2; }
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<EOS
gtk-update-icon-cache -f /usr/share/icons/hicolor >/dev/null 2>&1 || true
rofi -show drun -show-icons -theme-str 'window {width: 640px;} listview {lines: 8;} element-icon {size: 48px;}' \
  -font "DejaVu Sans 16" &
sleep 2  # rofi draws its list; nothing tells when it is done
import -window root "$root/docs/screenshots/launcher.png"
kill \$!
EOS
xvfb-run -a -s "-screen 0 1024x640x24" sh "$script"
echo "docs/screenshots/launcher.png"
