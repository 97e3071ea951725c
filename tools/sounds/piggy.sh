# The pig's treatment (sourced by tools/make_sounds.sh, which gives gen, gen2, mix, cat_, finish, say...).

# The mouth freshener: a soft minty hiss, 1 s, loopable (no fade inside the loop).
gen a.wav synth 1.0 whitenoise highpass 2500 lowpass 9000 tremolo 3 15
finish a.wav piggy_spray.wav -9

# The teeth breaker: little taps, four a second, 1 s long so the loop joins between two taps.
parts=()
for i in 0 1 2 3; do
  gen "tb$i.wav" synth 0.04 sine 1900:900 fade l 0.001 -0 0.038
  gen "tn$i.wav" synth 0.04 pinknoise highpass 1500 fade l 0.001 -0 0.03
  mix "t$i.wav" "tb$i.wav" "tn$i.wav"
  sox -R "$T/t$i.wav" "$T/t$i.p.wav" pad 0 0.21
  parts+=("t$i.p.wav")
done
cat_ a.wav "${parts[@]}"
finish a.wav piggy_tapping.wav -6

# The stone tool grinding: a low buzzing burr with a rough edge, 1 s, loopable.
gen2 a.wav synth 1.0 sawtooth 180 sine 360 remix 1v0.6,2v0.4 tremolo 40 40 lowpass 2500
gen b.wav synth 1.0 brownnoise bandpass 900 600 tremolo 12 50
mix c.wav a.wav b.wav
finish c.wav piggy_grinding.wav -9

# The wax tool pressing wax in: a soft squelchy rub, 1 s, loopable.
gen a.wav synth 1.0 pinknoise bandpass 700 400 tremolo 5 70
gen b.wav synth 1.0 sine 160 tremolo 5 60
mix c.wav a.wav b.wav
finish c.wav piggy_wax.wav -8

say vo_piggy_mouth_freshener.wav "Spray the bad breath away!"
say vo_piggy_teeth_breaker.wav "Tap the rotten tooth!"
say vo_piggy_stone_tool.wav "Grind away the two stones!"
say vo_piggy_wax_tool.wav "Fill the crack with wax!"
say vo_piggy_stain_remover.wav "Polish the wax with the spray!"
