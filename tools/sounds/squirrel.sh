# The squirrel's treatment: its tools' working sounds and its voice-overs.

# the grinder jelly stick: a soft, wet squelch that loops (1.2 s, three dabs)
gen a.wav synth 1.2 brownnoise bandpass 700 500 tremolo 2.5 80 fade q 0.05 -0 0.05
gen b.wav synth 1.2 sine 180:140 tremolo 2.5 90 fade q 0.05 -0 0.05
mix c.wav a.wav b.wav
finish c.wav squirrel_gel_stick.wav -8

# the cotton cleaner: a light rub (1.0 s, four strokes)
gen a.wav synth 1.0 pinknoise highpass 900 lowpass 4000 tremolo 4 75
finish a.wav squirrel_cotton.wav -9

# the wax tool: a warm hiss with a low hum (1.5 s)
gen a.wav synth 1.5 whitenoise highpass 2500 lowpass 7000 tremolo 7 20
gen b.wav synth 1.5 sine 110 tremolo 3 30
mix c.wav a.wav b.wav
finish c.wav squirrel_wax.wav -10

# the stone tool: a rough grind (1.2 s)
gen a.wav synth 1.2 brownnoise bandpass 300 200 tremolo 12 60
finish a.wav squirrel_stone.wav -8

# the teeth breaker: a dull knock, twice
gen a.wav synth 0.12 sine 160:60 fade l 0.002 -0 0.11
gen b.wav synth 0.12 brownnoise lowpass 500 fade l 0.002 -0 0.1
mix c.wav a.wav b.wav
sox -R "$T/c.wav" "$T/d.wav" pad 0 0.18 repeat 1
finish d.wav squirrel_breaker.wav -6

# the mouth freshener: a short spray
gen a.wav synth 0.8 whitenoise highpass 3000 fade q 0.03 -0 0.3
finish a.wav squirrel_freshener.wav -9

say vo_squirrel_open_bottle.wav "Tap the gel bottle to open it!"
say vo_squirrel_grinder_stick.wav "Put the gel on the yellow teeth!"
say vo_squirrel_stains.wav "Spray the yellow stains away!"
say vo_squirrel_apply_liquid.wav "Tap the bottle to wet the cotton!"
say vo_squirrel_cotton.wav "Rub the teeth white with the cotton!"
say vo_squirrel_open_tube.wav "Tap the tube to open the paste!"
say vo_squirrel_paste.wav "Fill the cracked front teeth with the paste!"
say vo_squirrel_wax.wav "Put the wax on the front teeth!"
say vo_squirrel_remove_wax.wav "Polish the wax away!"
say vo_squirrel_freshener.wav "Spray the mouth fresh!"
say vo_squirrel_breaker.wav "Tap the tooth gently!"
say vo_squirrel_stone.wav "Grind the tooth smooth!"
