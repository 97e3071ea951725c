# The intro scenes' sounds (sourced by tools/make_sounds.sh, which gives gen, mix, cat_, finish, say...).

# Footsteps: four soft pats a second, 1 s long, so the loop point falls between two steps.
parts=()
for i in 0 1 2 3; do
  gen "st$i.wav" synth 0.09 brownnoise lowpass 900 fade l 0.004 -0 0.08
  gen "sp$i.wav" synth 0.09 sine "$((150 + (i % 2) * 30)):70" fade l 0.002 -0 0.08
  mix "s$i.wav" "st$i.wav" "sp$i.wav"
  sox -R "$T/s$i.wav" "$T/s$i.p.wav" pad 0.06 0.1
  parts+=("s$i.p.wav")
done
cat_ a.wav "${parts[@]}"
finish a.wav intro_steps.wav -6

# A springy hop onto the chair: a rising boing with a wobble, then a soft landing thump.
gen2 a.wav synth 0.45 sine 180:620 sine 360:1240 remix 1v0.8,2v0.2 tremolo 18 40 fade q 0.01 -0 0.2
gen b.wav synth 0.18 brownnoise lowpass 300 fade l 0.002 -0 0.16
delay b.wav 0.5
mix c.wav a.wav b.wav
finish c.wav intro_jump.wav -4

# The giraffe's question and the patients' answers: what happened, and what hurts now.
say intro_what_happened.wav "Oh dear! What happened to you?"
say intro_reply_panda.wav "I ate burger after burger. Now my teeth have brown spots. Ouch!"
say intro_reply_piggy.wav "I ate so many burgers! Now my tooth has a big hole. Ouch!"
say intro_reply_pinguin.wav "Mommy said: brush your teeth! I did not. Now they are yellow. Ouch!"
