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
