#!/usr/bin/env bash
# Renders the drawings in assets/sprites/ the way the game does (SDL2_image's SVG rasteriser) and
# writes contact sheets on a checkerboard (so transparency shows) into /tmp/art_preview/:
#
#   tools/preview_art.sh                 # every drawing, one sheet per folder
#   tools/preview_art.sh pinguin/tooth_clean.svg ...   # only these, on one sheet
#
# Each drawing is rasterised at its own size and scaled into a 420x320 cell. Also writes every
# drawing at full size as /tmp/art_preview/full/<folder>_<name>.png.
# Needs gcc and libsdl2-image-dev (tools/setup.sh installs them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT=/tmp/art_preview
mkdir -p "$OUT/full"
BIN="$OUT/svgsheet"
if [[ ! -x "$BIN" || "${BASH_SOURCE[0]}" -nt "$BIN" ]]; then
  cat >"$OUT/svgsheet.c" <<'C'
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stdio.h>
#include <string.h>
/* svgsheet OUT.png FULLDIR file.svg... */
enum { CW = 420, CH = 320, COLS = 4 };
int main(int argc, char **argv) {
  if (argc < 4) return 2;
  int n = argc - 3, rows = (n + COLS - 1) / COLS;
  SDL_Surface *sheet = SDL_CreateRGBSurfaceWithFormat(0, CW * COLS, CH * rows, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < sheet->h; y += 16)
    for (int x = 0; x < sheet->w; x += 16) {
      SDL_Rect r = {x, y, 16, 16};
      int c = ((x / 16 + y / 16) & 1) ? 200 : 235;
      SDL_FillRect(sheet, &r, SDL_MapRGB(sheet->format, c, c, c));
    }
  int bad = 0;
  for (int i = 0; i < n; ++i) {
    const char *path = argv[3 + i];
    SDL_RWops *rw = SDL_RWFromFile(path, "rb");
    SDL_Surface *s = rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : NULL;
    if (rw) SDL_RWclose(rw);
    if (!s) { fprintf(stderr, "%s: %s\n", path, IMG_GetError()); bad = 1; continue; }
    char full[1024];
    const char *base = strstr(path, "sprites/");
    base = base ? base + 8 : path;
    snprintf(full, sizeof full, "%s/", argv[2]);
    size_t k = strlen(full);
    for (const char *p = base; *p && k < sizeof full - 5; ++p) full[k++] = (*p == '/') ? '_' : *p;
    full[k] = 0;
    strcat(full, ".png");
    IMG_SavePNG(s, full);
    printf("%-45s %dx%d\n", base, s->w, s->h);
    double sc = (double)(CW - 20) / s->w;
    if ((double)(CH - 20) / s->h < sc) sc = (double)(CH - 20) / s->h;
    SDL_Rect d = {(i % COLS) * CW + (CW - (int)(s->w * sc)) / 2, (i / COLS) * CH + (CH - (int)(s->h * sc)) / 2,
                  (int)(s->w * sc), (int)(s->h * sc)};
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_BlitScaled(s, NULL, sheet, &d);
    SDL_FreeSurface(s);
  }
  IMG_SavePNG(sheet, argv[1]);
  return bad;
}
C
  gcc -O1 -o "$BIN" "$OUT/svgsheet.c" $(pkg-config --cflags --libs sdl2 SDL2_image)
fi
cd "$ROOT/assets/sprites"
if (($#)); then
  "$BIN" "$OUT/sheet.png" "$OUT/full" "$@"
  echo "sheet: $OUT/sheet.png"
else
  for d in */; do
    d="${d%/}"
    mapfile -t files < <(ls "$d"/*.svg 2>/dev/null)
    ((${#files[@]})) || continue
    "$BIN" "$OUT/sheet_$d.png" "$OUT/full" "${files[@]}"
    echo "sheet: $OUT/sheet_$d.png"
  done
fi
