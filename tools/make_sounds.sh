#!/usr/bin/env bash
# Generates every sound of the game into assets/sounds/: the effects and the music with sox, the
# voice-overs with espeak-ng (and their words into assets/sounds/captions.tsv).
#
#   tools/make_sounds.sh            # all sounds
#
# Output: WAV, PCM 16-bit, mono, 22050 Hz. Voices and most effects peak at -3 dBFS; the plain tones and
# long noises that would sound loud at that peak are set lower (-4 to -9 dBFS), the music at -6 dBFS.
# sox runs in repeatable mode (-R), so the same tools give byte-identical files on every run.
# The WAV files are kept in the repository: building the game needs neither sox nor espeak-ng.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/assets/sounds"
RATE=22050

need=()
command -v sox >/dev/null || need+=(sox)
command -v espeak-ng >/dev/null || need+=(espeak-ng)
if ((${#need[@]})); then
  echo "installing ${need[*]}" >&2
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get install -y "${need[@]}" >/dev/null || { $SUDO apt-get update >/dev/null && $SUDO apt-get install -y "${need[@]}" >/dev/null; }
fi

mkdir -p "$OUT"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT

# ---------------------------------------------------------------- helpers
# headroom ARGS...      sets HR to ARGS with "gain -12" after the synth part, so that the filters after it
#                       never clip (finish brings every file to its final level)
headroom() {
  HR=()
  local done=0
  for a in "$@"; do
    if ((!done)); then
      case "$a" in
        fade | highpass | lowpass | bandpass | tremolo | remix | reverb | trim | pad)
          HR+=(gain -12)
          done=1
          ;;
      esac
    fi
    HR+=("$a")
  done
  ((done)) || HR+=(gain -12)
}
# gen FILE EFFECTS...   one mono channel from nothing: gen x.wav synth 0.5 sine 440 fade ...
gen() {
  local f="$1"
  shift
  headroom "$@"
  sox -R -n -r "$RATE" -c 1 -b 16 "$T/$f" "${HR[@]}"
}
# gen2 FILE EFFECTS...  two synth voices mixed down (the EFFECTS must end their synth with remix)
gen2() {
  local f="$1"
  shift
  headroom "$@"
  sox -R -r "$RATE" -c 2 -n -r "$RATE" -c 1 -b 16 "$T/$f" "${HR[@]}"
}
gen3() {
  local f="$1"
  shift
  headroom "$@"
  sox -R -r "$RATE" -c 3 -n -r "$RATE" -c 1 -b 16 "$T/$f" "${HR[@]}"
}
# mix OUT IN...         mixes temp files (each scaled by 1/n)
mix() {
  local o="$1"
  shift
  local args=()
  for f in "$@"; do args+=("$T/$f"); done
  sox -R -m "${args[@]}" "$T/$o"
}
# cat_ OUT IN...        plays temp files one after the other
cat_() {
  local o="$1"
  shift
  local args=()
  for f in "$@"; do args+=("$T/$f"); done
  sox -R "${args[@]}" "$T/$o"
}
# delay FILE SECONDS    puts silence before a temp file (in place)
delay() {
  sox -R "$T/$1" "$T/$1.d.wav" pad "$2" 0
  mv "$T/$1.d.wav" "$T/$1"
}
# finish TEMP NAME [PEAK_DB] [EXTRA EFFECTS...]   final file: short fades against clicks, peak level
finish() {
  local src="$1" name="$2" peak="${3:--3}"
  shift 3 || shift $#
  sox -R "$T/$src" -r "$RATE" -c 1 -b 16 -e signed-integer "$OUT/$name" "$@" fade q 0.004 -0 0.008 gain -n "$peak"
}
f() { awk "BEGIN { printf \"%.4f\", $* }"; }

# bell NAME DUR SEMI    a soft bell: fundamental, octave and twelfth, fading out (SEMI: semitones from A4)
bell() {
  gen3 "$1" synth "$2" sine "%$3" sine "%$(($3 + 12))" sine "%$(($3 + 19))" \
    remix 1v0.6,2v0.25,3v0.12 fade l 0.003 -0 "$(f "$2 - 0.01")"
}
# mallet NAME DUR SEMI  a marimba-like note that dies inside its own slot
mallet() {
  gen2 "$1" synth "$2" sine "%$3" sine "%$(($3 + 12))" remix 1v0.8,2v0.2 fade l 0.004 -0 "$(f "$2 * 0.9")"
}
# soft NAME DUR SEMI    a rounder, longer note for bass and chords
soft() {
  gen2 "$1" synth "$2" triangle "%$3" sine "%$(($3 + 12))" remix 1v0.8,2v0.2 lowpass 1200 \
    fade h 0.02 -0 "$(f "$2 * 0.7")"
}
rest() { gen "$1" trim 0 "$2"; }

# seq OUT KIND SLOT "SEMI:LEN SEMI:LEN ..."  a line of notes; LEN counts SLOT seconds; SEMI "r" is a rest
seq_() {
  local out="$1" kind="$2" slot="$3" notes="$4" i=0 parts=()
  for n in $notes; do
    local semi="${n%%:*}" len="${n##*:}" dur
    dur="$(f "$slot * $len")"
    if [[ "$semi" == r ]]; then rest "$out.$i.wav" "$dur"; else "$kind" "$out.$i.wav" "$dur" "$semi"; fi
    parts+=("$out.$i.wav")
    i=$((i + 1))
  done
  cat_ "$out" "${parts[@]}"
}

# ---------------------------------------------------------------- effects
gen a.wav synth 0.6 pinknoise highpass 300 lowpass 2600 fade h 0.3 -0 0.3 reverb 20
finish a.wav whoosh.wav

gen a.wav synth 0.09 sine 900:480 fade l 0.002 -0 0.085
finish a.wav tap.wav

parts=()
i=0
for ping in "0.00 27" "0.07 31" "0.14 34" "0.22 39" "0.32 34"; do
  set -- $ping
  bell "p$i.wav" 0.4 "$2"
  delay "p$i.wav" "$1"
  parts+=("p$i.wav")
  i=$((i + 1))
done
mix a.wav "${parts[@]}"
sox -R "$T/a.wav" "$T/b.wav" reverb 30 pad 0 0.2
finish b.wav sparkle.wav

gen a.wav synth 4 whitenoise highpass 1400 lowpass 6500 tremolo 9 15 fade q 0.15 -0 0.35
finish a.wav water.wav -4

# 1.5 s with six brush strokes (4 Hz), so the loop point falls between two strokes
gen a.wav synth 1.5 pinknoise highpass 1800 lowpass 6000 tremolo 4 70
finish a.wav brush.wav

gen2 a.wav synth 1.0 sine 220 sine 440 remix 1v0.7,2v0.3 tremolo 30 20 fade q 0.08 -0 0.2
gen2 b.wav synth 0.45 sine 500:2600 sine 1000:5200 remix 1v0.8,2v0.2 fade q 0.05 -0 0.12
delay b.wav 0.4
mix c.wav a.wav b.wav
finish c.wav laser.wav -6

gen a.wav synth 0.12 sine 300:1400 fade q 0.002 -0 0.1
finish a.wav pop.wav -5

gen a.wav synth 0.06 sine 1500:900 lowpass 3000 fade l 0.001 -0 0.055
finish a.wav button.wav

gen2 a.wav synth 0.28 sine 500:1100 sine 1000:2200 remix 1v0.8,2v0.2 fade h 0.01 -0 0.16
finish a.wav popup_open.wav -7
gen2 a.wav synth 0.28 sine 1100:500 sine 2200:1000 remix 1v0.8,2v0.2 fade h 0.01 -0 0.16
finish a.wav popup_close.wav -7

gen a.wav synth 0.9 brownnoise lowpass 500 tremolo 14 60 fade h 0.25 -0 0.2
gen b.wav synth 0.3 sine 110:45 fade l 0.002 -0 0.28
gen c.wav synth 0.3 brownnoise lowpass 180 fade l 0.002 -0 0.2
mix d.wav b.wav c.wav
cat_ e.wav a.wav d.wav
finish e.wav table_come.wav -5

bell a.wav 1.2 15
bell b.wav 1.1 22
bell c.wav 1.0 31
delay b.wav 0.06
delay c.wav 0.12
mix d.wav a.wav b.wav c.wav
finish d.wav light_on.wav

gen a.wav synth 0.012 whitenoise highpass 2000 fade l 0.001 -0 0.01
gen b.wav synth 0.03 sine 2500:1800 fade l 0.001 -0 0.028
gen c.wav trim 0 0.025
cat_ d.wav a.wav c.wav b.wav
sox -R "$T/d.wav" "$T/e.wav" pad 0 0.03
finish e.wav switch_on.wav

gen a.wav synth 0.07 sine 250:850 fade l 0.002 -0 0.065
gen b.wav synth 0.04 whitenoise lowpass 2200 fade l 0.001 -0 0.035
mix c.wav a.wav b.wav
sox -R "$T/c.wav" "$T/d.wav" reverb 15 pad 0 0.15
finish d.wav lid_open.wav

gen a.wav synth 2.5 pinknoise bandpass 1000 700 tremolo 11 50 tremolo 3 30 fade q 0.2 -0 0.45
gen b.wav synth 2.5 brownnoise lowpass 400 tremolo 6 60 fade q 0.2 -0 0.45
mix c.wav a.wav b.wav
finish c.wav pouring.wav -5

gen a.wav synth 4 brownnoise lowpass 700 tremolo 16 90 tremolo 2.5 50 fade q 0.2 -0 0.4
gen b.wav synth 4 pinknoise bandpass 500 300 tremolo 21 80 fade q 0.3 -0 0.4
mix c.wav a.wav b.wav
finish c.wav gargle.wav -4

gen a.wav synth 4 pinknoise bandpass 1500 800 tremolo 5 40 fade q 0.2 -0 0.4
gen b.wav synth 4 brownnoise lowpass 300 tremolo 2 60 fade q 0.2 -0 0.4
mix c.wav a.wav b.wav
finish c.wav sucker.wav -5

gen a.wav synth 0.5 brownnoise bandpass 450 300 fade h 0.12 -0 0.3
gen b.wav synth 0.5 sine 220:110 fade h 0.05 -0 0.35
mix c.wav a.wav b.wav
finish c.wav toothpaste.wav -6

gen2 a.wav synth 1.5 sine 1600 sine 3200 remix 1v0.7,2v0.3 tremolo 45 25 lowpass 5000 fade q 0.1 -0 0.2
finish a.wav drill.wav -9

bell a.wav 0.7 22
finish a.wav mini_task_done.wav

# a short fanfare: G5 C6 E6, then a held chord
seq_ a.wav mallet 0.1 "10:1 15:1 19:1 r:9"
bell b.wav 0.9 22
bell c.wav 0.9 15
bell d.wav 0.9 19
for x in b c d; do delay "$x.wav" 0.3; done
mix e.wav a.wav b.wav c.wav d.wav
finish e.wav task_completed.wav

# the long fanfare with bells: a rising run, a sparkle of bells, a held C major chord
seq_ a.wav mallet 0.14 "3:1 7:1 10:1 15:2 10:1 15:1 19:6 r:12"
parts=(a.wav)
i=0
for ping in "1.00 27" "1.10 31" "1.20 34" "1.30 39" "1.45 34" "1.60 39"; do
  set -- $ping
  bell "q$i.wav" 0.6 "$2"
  delay "q$i.wav" "$1"
  parts+=("q$i.wav")
  i=$((i + 1))
done
for s in 3 7 10 15; do
  bell "h$s.wav" 1.6 "$s"
  delay "h$s.wav" 1.35
  parts+=("h$s.wav")
done
mix b.wav "${parts[@]}"
sox -R "$T/b.wav" "$T/c.wav" trim 0 3.1 reverb 25
finish c.wav completion.wav

# ---------------------------------------------------------------- music
# The clinic tune: 8 bars of 4/4 at 100 beats a minute (19.2 s), C Am F G | C Am F-G C, ending on a
# rest so the loop joins without a bump.
E=0.3 # an eighth note
seq_ mel.wav mallet "$E" "7:2 10:2 15:2 10:2  12:2 10:1 7:1 3:2 7:2  8:2 12:2 15:2 12:2  10:3 8:1 7:2 5:2 \
  7:2 10:2 15:2 19:2  15:2 12:2 10:2 7:2  8:2 12:2 10:2 2:2  3:4 r:4"
seq_ bass.wav soft "$E" "-21:4 -14:4  -24:4 -17:4  -28:4 -21:4  -26:4 -19:4 \
  -21:4 -14:4  -24:4 -17:4  -28:4 -26:4  -21:4 r:4"
# soft chord notes on the off-beats (the third of each chord)
seq_ chord.wav mallet "$E" "r:2 -5:2 r:2 -5:2  r:2 -9:2 r:2 -9:2  r:2 -12:2 r:2 -12:2  r:2 -10:2 r:2 -10:2 \
  r:2 -5:2 r:2 -5:2  r:2 -9:2 r:2 -9:2  r:2 -12:2 r:2 -10:2  r:2 -5:2 r:4"
sox -R -m -v 1.0 "$T/mel.wav" -v 0.8 "$T/bass.wav" -v 0.35 "$T/chord.wav" "$T/m.wav" trim 0 19.2
finish m.wav music_clinic.wav -6

# the splash jingle, 3 s: C E G A G E, then a bright chord
seq_ a.wav mallet 0.15 "3:1 7:1 10:1 12:1 10:1 7:1 r:14"
seq_ b.wav soft 0.3 "-21:3 r:7"
for s in 3 7 10 15; do
  bell "j$s.wav" 2.0 "$s"
  delay "j$s.wav" 0.95
done
mix c.wav a.wav b.wav j3.wav j7.wav j10.wav j15.wav
sox -R "$T/c.wav" "$T/d.wav" trim 0 3.0 reverb 20
finish d.wav music_splash.wav -6

# ---------------------------------------------------------------- voice-overs
# A friendly, slightly slow and high voice. The words also go into captions.tsv.
VOICE="en-us+f3"
captions="$OUT/captions.tsv"
: >"$captions"
say() {
  local name="$1" words="$2"
  espeak-ng -v "$VOICE" -s 135 -p 72 -w "$T/v.wav" -- "$words"
  sox -R "$T/v.wav" -r "$RATE" -c 1 -b 16 -e signed-integer "$OUT/$name" highpass 90 pad 0.03 0.08 \
    fade q 0.005 -0 0.02 gain -n -3
  printf '%s\t%s\n' "$name" "$words" >>"$captions"
}
say say_aaa.wav "Say aaah!"
say aaaa.wav "Aaaaah."
say thank_you.wav "Thank you, doctor!"
say wao_01.wav "Wow!"
say wao_02.wav "Great job!"
say wao_03.wav "Super!"
say wao_04.wav "Yay!"
say vo_lamp.wav "Tap the lamp to turn on the light!"
say vo_tweezer.wav "Pick up the tooth pick and clean the dark spots!"
say vo_stain_remover.wav "Use the spray to clean the brown edges!"
say vo_water_shower.wav "Tap the water shower to rinse!"
say vo_water_sucker.wav "Tap the water sucker to suck up the water!"
say vo_mouthwash.wav "Tap the mouthwash bottle!"
say vo_toothpaste.wav "Tap the toothpaste to put it on the brush!"
say vo_toothbrush.wav "Brush the yellow teeth!"
say vo_laser.wav "Use the laser to make the teeth shine!"
say vo_title.wav "Animal dental clinic!"

# Each scene's own sounds, one file per scene (they use the helpers above: gen, mix, say...).
for extra in "$ROOT"/tools/sounds/*.sh; do
  [[ -e "$extra" ]] || continue
  # shellcheck source=/dev/null
  source "$extra"
done

echo "sounds written to $OUT"
