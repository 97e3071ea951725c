# The clinic hall's own sounds (sourced by tools/make_sounds.sh, which gives the helpers).

# the door: a soft swing of air and a click as it meets its frame
gen a.wav synth 0.42 pinknoise lowpass 900 highpass 120 fade h 0.12 -0 0.25
gen b.wav synth 0.05 sine 720:320 fade l 0.002 -0 0.045
gen c.wav synth 0.04 brownnoise lowpass 1600 fade l 0.001 -0 0.035
mix d.wav b.wav c.wav
delay d.wav 0.34
mix e.wav a.wav d.wav
sox -R "$T/e.wav" "$T/f.wav" reverb 15 pad 0 0.1
finish f.wav door.wav -5

# the giraffe's steps in the hall: two soft hoof taps in 0.6 s, so the loop walks on evenly
gen s1.wav synth 0.09 sine 190:95 fade l 0.002 -0 0.085
gen s2.wav synth 0.05 brownnoise lowpass 700 fade l 0.001 -0 0.045
mix st.wav s1.wav s2.wav
sox -R "$T/st.wav" "$T/step.wav" pad 0 0.21
gen t1.wav synth 0.09 sine 170:85 fade l 0.002 -0 0.085
mix st2.wav t1.wav s2.wav
sox -R "$T/st2.wav" "$T/step2.wav" pad 0 0.21
cat_ steps.wav step.wav step2.wav
finish steps.wav hall_steps.wav -9

# the giraffe calls the patient
say come_with_me.wav "Come with me, please!"

# ---- the hall's props ----

# the chimney's fire: a low soft roar with crackles, 2 s, even at both ends so the loop burns on
gen r.wav synth 2 brownnoise lowpass 420 tremolo 3 25
gen k1.wav synth 0.02 whitenoise highpass 1800 fade l 0.001 -0 0.018
parts=(r.wav)
i=0
for at in 0.13 0.41 0.52 0.88 1.17 1.36 1.61 1.83; do
  cp "$T/k1.wav" "$T/k$i.x.wav"
  delay "k$i.x.wav" "$at"
  parts+=("k$i.x.wav")
  i=$((i + 1))
done
mix fire.wav "${parts[@]}"
sox -R "$T/fire.wav" "$T/fire2.wav" fade q 0.05 -0 0.05
finish fire2.wav props_fire.wav -8

# the jelly tooth's dance: a springy boing that wobbles down
gen2 a.wav synth 0.9 sine 320:180 sine 640:360 remix 1v0.8,2v0.2 tremolo 9 70 fade l 0.005 -0 0.6
finish a.wav props_jelly.wav -5

# the pencils rattle in their cup: quick woody clicks
gen c.wav synth 0.03 brownnoise highpass 500 lowpass 3000 fade l 0.001 -0 0.028
parts=()
i=0
for at in 0.0 0.09 0.15 0.3 0.38 0.55 0.62 0.8 0.9; do
  cp "$T/c.wav" "$T/c$i.x.wav"
  delay "c$i.x.wav" "$at"
  parts+=("c$i.x.wav")
  i=$((i + 1))
done
mix pens.wav "${parts[@]}"
finish pens.wav props_pencils.wav -6

# the printer at work: a buzzing motor in a steady 1 s loop
gen2 a.wav synth 1 square 95 sine 190 remix 1v0.3,2v0.7 lowpass 900 tremolo 8 40
gen b.wav synth 1 pinknoise bandpass 1800 600 tremolo 8 60
mix m.wav a.wav b.wav
finish m.wav props_printer.wav -9

# the tray's pages fly: an airy swish up and a softer one down
gen a.wav synth 0.35 pinknoise highpass 600 lowpass 5000 fade h 0.15 -0 0.2
gen b.wav synth 0.5 pinknoise highpass 400 lowpass 3000 fade h 0.2 -0 0.3
delay b.wav 0.5
mix c.wav a.wav b.wav
finish c.wav props_paper.wav -6

# the calendar's leaves flick past, one every 0.1 s, in a 1 s loop
gen f.wav synth 0.04 pinknoise highpass 1500 lowpass 7000 fade l 0.002 -0 0.038
sox -R "$T/f.wav" "$T/leaf.wav" pad 0 0.06
cat_ leaves.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav leaf.wav
finish leaves.wav props_shuffle.wav -8
