"""Zorvel is an X11 program in every session. With no X display at all (a
Wayland session without XWayland) it ends at once with one line on standard
error that says what it needs, and status 1, whatever Qt was told to use."""

import os
import subprocess

import zorvel_e2e as e2e

check = e2e.Check()
with e2e.Session() as s:
    env = dict(s.env, WAYLAND_DISPLAY="wayland-0", QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland")
    for name, display in (("DISPLAY unset", None), ("a display that does not answer", ":987")):
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        run = subprocess.run([os.path.join(e2e.BIN, "zorvel")], env=env, cwd=s.home, capture_output=True,
                             text=True, timeout=30)
        lines = run.stderr.splitlines()
        check(run.returncode == 1, f"{name}: exit status 1 (got {run.returncode})")
        check(len(lines) == 1 and "needs an X display" in lines[0], f"{name}: one line on standard error: {lines}")
check.finish()
