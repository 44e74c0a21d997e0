"""The browser's stand-in for a push (scripts/vnc-edge-push.sh, fed as x11vnc feeds it): each
wheel notch up on the top row pushes 64 px against the edge, so at sensitivity 50 (more than
408 px) six notches leave the parked bar parked and the seventh brings it back, as the start
script tells the user. Notches lower down, and a wheel held, push nothing."""

import os
import subprocess

import bar_motion as m
import zorvel_e2e as e2e

check = e2e.Check()
bridge_script = os.path.join(e2e.SOURCE, "scripts/vnc-edge-push.sh")

with e2e.Session() as s:
    proc, bar = m.start_bar_with_pointer_away(s)
    m.wait_parked(s, bar, 30)
    bridge = s.spawn(["bash", bridge_script], stdin=subprocess.PIPE, text=True)

    def feed(lines):
        bridge.stdin.write("".join(line + "\n" for line in lines))
        bridge.stdin.flush()

    def notches(count, y=0):
        feed([f"Pointer 1 640 {y} 8 None\nPointer 1 640 {y} 0 None"] * count)

    notches(10, y=2)
    feed(["Keysym 1 1 65307 Escape None"] + ["Pointer 1 640 0 8 None"] * 10 + ["Pointer 1 640 0 0 None"])
    notches(5)  # the held wheel counts once: 6 notches in all
    check(m.stays(s, lambda: m.is_parked(s, bar), 1.5),
          "six notches on the top row (384 px), a held wheel and notches on row 2 leave the bar parked")
    notches(1)
    e2e.wait_for(lambda: m.is_shown(s, bar), 5, interval=0.01, what="the bar shown by the seventh notch")
    check(True, "the seventh notch (448 px) brings it back")
    bridge.stdin.close()
    check(bridge.wait(timeout=10) == 0, "the bridge ends with its input")
    m.close_display(s)

check.finish()
