#!/usr/bin/env bash
# Reads the input events that x11vnc passes on (-pipeinput tee:...), one a line, such as
# "Pointer 1 640 0 8 None" (client, x, y, button mask). A browser can only put the pointer on
# the top row, never push it further, so each turn of the wheel up (button 4, mask bit 8) on
# the top two rows becomes what a hand pushing the mouse up there does: the pointer on row 0,
# then 64 px of relative motion upwards, which the edge holds back and the mouse hook counts.
# The motion goes in steps of 8 px, 5 ms apart, as a mouse reports it: the server's pointer
# acceleration slows one 64-px jump down to less.
set -uo pipefail
pressed=0
while read -r kind _ x y mask _; do
  [ "$kind" = Pointer ] || continue
  wheel_up=$(( mask & 8 ))
  if [ "$wheel_up" -ne 0 ] && [ "$pressed" -eq 0 ] && [ "$y" -le 1 ]; then
    steps=()
    for _ in 1 2 3 4 5 6 7 8; do steps+=(mousemove_relative -- 0 -8 sleep 0.005); done
    xdotool mousemove "$x" 0 "${steps[@]}" || true
  fi
  pressed=$wheel_up
done
