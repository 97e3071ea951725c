# The main menu's sounds (sourced by tools/make_sounds.sh, which gives gen, mix, cat_, finish, say...).

# The giraffe's hooves: a light clip-clop, two pairs a second, 1 s long, so the loop joins between steps.
parts=()
for i in 0 1 2 3; do
  gen "gk$i.wav" synth 0.05 sine "$((620 - (i % 2) * 90)):300" fade l 0.001 -0 0.048
  gen "gn$i.wav" synth 0.05 pinknoise bandpass 1800 900 fade l 0.001 -0 0.04
  mix "g$i.wav" "gk$i.wav" "gn$i.wav"
  sox -R "$T/g$i.wav" "$T/g$i.p.wav" pad 0.05 0.1
  parts+=("g$i.p.wav")
done
cat_ a.wav "${parts[@]}"
sox -R "$T/a.wav" "$T/b.wav" pad 0 0.4 trim 0 1.0
finish b.wav giraffe_steps.wav -8

# The play button springing up out of its slot: a short rising swish with a bright tip.
gen a.wav synth 0.35 pinknoise highpass 600 lowpass 4000 fade q 0.08 -0 0.2
gen2 b.wav synth 0.3 sine 300:1300 sine 600:2600 remix 1v0.8,2v0.2 fade q 0.02 -0 0.15
mix c.wav a.wav b.wav
finish c.wav swipe_up.wav -6

# The camera flying to the door: a soft swelling whoosh that rises in pitch.
gen a.wav synth 1.0 pinknoise bandpass 500 400 fade q 0.5 -0 0.45 reverb 30
gen b.wav synth 1.0 sine 180:520 fade q 0.5 -0 0.45
mix c.wav a.wav b.wav
finish c.wav zoom_in.wav -6

# The giraffe tapped: a giggle.
say giraffe_giggle.wav "Hee hee! That tickles!"
