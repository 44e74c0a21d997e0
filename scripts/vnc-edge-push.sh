#!/usr/bin/env bash
# Reads the input events that x11vnc passes on (-pipeinput tee:...), one a line, such as
# "Pointer 1 640 0 8 None" (client, x, y, button mask). A browser can only put the pointer on
# the top row, never push it further, so each turn of the wheel up (button 4, mask bit 8) on
# the top two rows becomes what a hand pushing the mouse up there does: the pointer on row 0,
# then 64 px of relative motion upwards, which the edge holds back and the mouse hook counts.
set -uo pipefail
pressed=0
while read -r kind _ x y mask _; do
  [ "$kind" = Pointer ] || continue
  wheel_up=$(( mask & 8 ))
  if [ "$wheel_up" -ne 0 ] && [ "$pressed" -eq 0 ] && [ "$y" -le 1 ]; then
    xdotool mousemove "$x" 0 mousemove_relative -- 0 -64 || true
  fi
  pressed=$wheel_up
done
