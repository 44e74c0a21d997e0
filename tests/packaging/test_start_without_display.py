"""The first command of the README on a machine without a display: scripts/run-zorvel.sh (what
scripts/start.sh runs after building) starts Xvfb and serves it to a browser on loopback. From
outside: the printed page answers, a VNC client over its WebSocket sees the bar with the home
page, and turning the wheel on the top row, the browser's stand-in for a push, brings the parked
bar back. The screenshot is renewed as before, and Ctrl-C leaves nothing of it running."""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import zorvel_e2e as e2e
from vnc_view import VncView

check = e2e.Check()
BAR = (235, 0, 810, 62)  # left, top, width, height of the bar at the default settings


def page_shown(view):
    """The bar's page with its dark text in the bar's place (black where the bar is parked)."""
    return e2e.dark_pixels(view.pixels(325, 2, 660, 58)) > 40 and \
        any(sum(p) > 600 for p in view.pixels(BAR[0], 20, BAR[2], 1)[0])


def left_running(display):
    """The Xvfb and x11vnc of display :N still running."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            args = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
        except OSError:
            continue
        if f":{display}".encode() in args and os.path.basename(args[0]) in (b"Xvfb", b"x11vnc"):
            found.append(int(pid))
    return found


def lit_pixels(view, pointer=None):
    """The places in the bar's rectangle that are not black. x11vnc draws the pointer into the
    picture: the 32 × 32 px around a pointer at (x, y) do not count."""
    left, top = BAR[0], BAR[1]
    return [(left + x, top + y) for y, row in enumerate(view.pixels(*BAR)) for x, p in enumerate(row)
            if p != (0, 0, 0)
            and (pointer is None or not (abs(left + x - pointer[0]) < 32 and abs(top + y - pointer[1]) < 32))]


def parked(view, pointer=None):
    """Black where the bar is shown."""
    return not lit_pixels(view, pointer)


def lit(view, pointer):
    """How many of the bar's pixels are lit and where, to tell a bar come back from anything
    else drawn there."""
    points = lit_pixels(view, pointer)
    if not points:
        return "none"
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return f"{len(points)} px lit within {min(xs)},{min(ys)} to {max(xs)},{max(ys)}"


def stays_parked(view, seconds, pointer):
    """True when the bar is parked at every look for the given time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not parked(view, pointer):
            return False
        time.sleep(0.1)
    return parked(view, pointer)


with tempfile.TemporaryDirectory(prefix="zorvel-start-") as home:
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               XDG_STATE_HOME=f"{home}/.local/state", XDG_RUNTIME_DIR=home,
               DBUS_SESSION_BUS_ADDRESS="disabled:", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    shot = os.path.join(home, "zorvel-screen.png")
    script = os.path.join(e2e.SOURCE, "scripts/run-zorvel.sh")
    proc = subprocess.Popen(["bash", script, e2e.BIN, shot], env=env, cwd=home, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        address = display = None
        deadline = time.monotonic() + 60
        while address is None and time.monotonic() < deadline:
            line = proc.stdout.readline()
            if not line:
                break
            screen = re.search(r"under Xvfb on :(\d+)", line)
            if screen:
                display = screen.group(1)
            m = re.search(r"open (http://127\.0\.0\.1:(\d+)/vnc\.html\S*)", line)
            if m:
                address, port = m.group(1), m.group(2)
        check(address is not None, f"the script prints the address to open ({address})")
        if address is None:
            check.finish()
        with urllib.request.urlopen(address, timeout=10) as answer:
            body = answer.read().decode()
        check(answer.status == 200 and "noVNC" in body, "the page answers with noVNC")

        view = VncView(f"ws://127.0.0.1:{port}/websockify")
        check((view.width, view.height) == (1280, 800), f"the browser gets the 1280 × 800 screen ({view.width} × {view.height})")
        check(e2e.wait_for(lambda: page_shown(view), 60, interval=0.5, what="the bar's home page over VNC"),
              "a VNC client sees the bar with its home page")
        # The pointer rests away from the bar: the hide check parks it.
        # The hide check takes the bar out of sight at once, then its hide ticks bring it back
        # at Top -4 and slide it up, transparent where a compositor runs but drawn here: parked
        # means out of sight for longer than that slide (about 230 ms), not at one look.
        check(e2e.wait_for(lambda: stays_parked(view, 0.5, None), 30, what="the bar parked"), "the bar parks")
        # A browser's pointer stops at the top row; the wheel turned up there is the push (64 px a
        # notch; sensitivity 50 takes more than 408 px). The pointer's way up there, absolute
        # motion from x11vnc, is no push.
        for y in range(400, -1, -40):
            view.pointer(640, y, 0)
        for _ in range(6):
            view.pointer(640, 0, 8)
            view.pointer(640, 0, 0)
        kept = stays_parked(view, 2, (640, 0))
        check(kept, "six wheel notches up on the top row (384 px) leave it parked"
                    + ("" if kept else f" (lit: {lit(view, (640, 0))})"))
        view.pointer(640, 0, 8)
        view.pointer(640, 0, 0)
        check(e2e.wait_for(lambda: page_shown(view), 10, interval=0.2, what="the bar back"),
              "the seventh notch (448 px) brings it back")
        view.close()
        check(e2e.wait_for(lambda: os.path.exists(shot), 15, what="the screenshot"), "the screenshot is written")
        check(proc.poll() is None, "the script still runs")

        # Ctrl-C in the terminal: the whole foreground group gets SIGINT.
        os.killpg(proc.pid, signal.SIGINT)
        proc.wait(timeout=20)
        e2e.wait_for(lambda: not left_running(display), 10, what="the screen's programs ended")
        with socket.socket() as probe:
            page_gone = probe.connect_ex(("127.0.0.1", int(port))) != 0
        check(page_gone and not os.path.exists(f"/tmp/.X11-unix/X{display}"), "Ctrl-C ends Xvfb, x11vnc and websockify")
    finally:
        for pid in left_running(display) if display else []:
            os.kill(pid, signal.SIGKILL)
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
check.finish()
