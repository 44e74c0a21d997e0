"""Zorvel in a Wayland session, through XWayland: a headless compositor (sway,
mutter or kwin, the first argument), the real zorvel started the way a desktop session starts it (WAYLAND_DISPLAY and DISPLAY
set, Qt told to prefer Wayland), the real hook library, and the pointer and
keyboard driven through the compositor as a user's would be.

- The bar stands at 235,0: Zorvel chose X11 itself.
- The hide check parks it while the pointer is over the desktop, although the
  last place XWayland saw the pointer was on the bar.
- Parked, the hook keeps its invisible strip over the bar's columns on the top
  row; a click on the top row beside it reaches the window below.
- A push against the top edge brings the bar back after sensitivity 50's 408 px;
  the same motion one row lower does not. Over the bar it stays.
- Typing reaches the account window, the bar's page (not under KWin: README) and
  the preferences dialog; Exit ends Zorvel and the strip is gone."""

import os
import sqlite3
import sys
import time

from Xlib import X
from Xlib.ext import xinput

import bar_motion as m
import zorvel_e2e as e2e
from preferences_layout import APPLY, height_box
from wayland_sessions import KWinSession, MutterSession, SwaySession

check = e2e.Check()
GENERIC_EVENT = 35  # X's event type of XInput 2's events, raw key presses among them
PIXELS_PER_MESSAGE = 8
SENSITIVITY = 50
NOTE = "typed under sway"


def strips(s):
    """The hook's edge strips: (left, top, width, height, depth, override-redirect)."""
    found = []
    for w in s.root().query_tree().children:
        try:
            if w.get_wm_name() == "MouseHook edge" and w.get_attributes().map_state == X.IsViewable:
                found.append(s.geometry(w) + (w.get_geometry().depth, w.get_attributes().override_redirect))
        except Exception:
            continue
    return found


def first_field(s, bar):
    """Middle of the first white run at least 30 px wide in the form row: the Amount field."""
    left, top, width, _ = s.geometry(bar)
    for y in range(30, 46, 2):
        row = s.pixels(left + 2, top + y, width - 60, 1)[0]
        run = 0
        for x, pixel in enumerate(row):
            run = run + 1 if pixel == (255, 255, 255) else 0
            if run == 30:
                return left + 2 + x - 15, top + y
    return None


def stored_note(s):
    db = sqlite3.connect(os.path.join(s.home, "budget.sqlite"))
    try:
        return db.execute("SELECT cents FROM expenses WHERE note = ?", (NOTE,)).fetchone()
    finally:
        db.close()


def pointer_on(s, window, x, y):
    """Moves the pointer to about x,y and tells whether XWayland has it there, over the
    window. A window's surface shows only once it has its first picture: until then the
    pointer moves on, one pixel to and fro, so that the compositor looks again. (XWayland
    alone may find a new window under the last place it saw the pointer, which is why
    the place counts too.)"""
    x += int(time.monotonic() * 10) % 2
    s.place(x, y)
    p = s.root().query_pointer()
    return (p.root_x, p.root_y) == (x, y) and getattr(p.child, "id", 0) == toplevel(s, window).id


def toplevel(s, window):
    """The window itself, or the window manager's frame around it (mutter's)."""
    while True:
        parent = window.query_tree().parent
        if parent.id == s.root().id:
            return window
        window = parent


def click_at(s, window, x, y):
    """Clicks at about x,y once XWayland has the pointer there, over the window. The pointer
    moves there as a hand moves it: after the jump onto the window, a little relative motion
    inside it. (Xwayland 22.1 can put the motion that crossed into a window on top of the
    place where the pointer entered; clicked straight after an absolute jump, the press
    landed that far away.)"""
    e2e.wait_for(lambda: pointer_on(s, window, x, y), 20, what=f"XWayland to see the pointer at {x},{y}")
    s.move(1, 0)
    s.move(-1, 0)

    def back():
        p = s.root().query_pointer()
        return abs(p.root_x - x) <= 1 and p.root_y == y
    e2e.wait_for(back, 5, what=f"XWayland's pointer back at {x},{y} after moving a pixel to and fro")
    s.click()


def region(s, window, x, y):
    """The pixels left and right of a field's click point, where the field shows its focus
    (ring, caret), within the window."""
    left, _, width, _ = s.geometry(window)
    start = max(left + 1, x - 80)
    return s.pixels(start, y - 8, min(x + 40, left + width - 1) - start, 16)


def click_into_field(s, window, x, y):
    """Clicks into a page's text field and waits until the field shows that it has the
    focus, as a user looks before typing: keys sent sooner would reach the page before
    its field has the focus."""
    before = region(s, window, x, y)
    click_at(s, window, x, y)
    e2e.wait_for(lambda: region(s, window, x, y) != before, 10, what=f"the field at {x},{y} to show its focus")
    # Keys reach X clients only once the compositor gives XWayland the keyboard: a Shift
    # tap, harmless to the page, is sent until XWayland reports it as raw key events.
    def keyboard_at_xwayland():
        s.key("Shift")
        deadline = time.monotonic() + 0.2
        while time.monotonic() < deadline:
            while s.x.pending_events():
                if s.x.next_event().type == GENERIC_EVENT:
                    return True
            time.sleep(0.01)
        return False
    e2e.wait_for(keyboard_at_xwayland, 10, what="XWayland to have the keyboard")


SESSIONS = {"sway": SwaySession, "mutter": MutterSession, "kwin": KWinSession}
with SESSIONS[sys.argv[1]](check) as s:
    s.start()
    # Raw key events tell when XWayland has the keyboard.
    s.root().xinput_select_events([(xinput.AllMasterDevices, xinput.RawKeyPressMask)])
    s.start_budgetweb("--demo")
    s.write_config(f"[Config]\nSensitivity={SENSITIVITY}\n")
    # As a desktop session would have it, and Qt told to prefer its Wayland plugin.
    s.env.update(QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland")
    proc = s.start_zorvel()
    bar = s.find_window(proc.pid, "Zorvel", timeout=40)
    check(s.geometry(bar) == (235, 0, 810, 62), f"the bar is an X11 window at 235,0, 810 x 62 (got {s.geometry(bar)})")
    check(strips(s) == [], "no strip while the bar covers the top row itself")

    # XWayland last sees the pointer on the bar; then it goes to the desktop.
    e2e.wait_for(lambda: pointer_on(s, bar, 300, 30), 20, what="XWayland to see the pointer on the bar")
    s.place(640, 600)
    m.wait_parked(s, bar, 30)
    check(True, "the hide check parks the bar with the pointer over the desktop")

    found = e2e.wait_for(lambda: strips(s), 5, what="the hook's edge strip")
    check(found == [(235, 0, 810, 1, 32, 1)],
          f"parked: one 1-px, 32-bit, override-redirect strip over the bar's columns (got {found})")

    # A window of another program on the top row beside the strip gets its click.
    other = s.root().create_window(0, 0, 120, 40, 0, X.CopyFromParent, X.InputOutput, X.CopyFromParent,
                                   override_redirect=True, background_pixel=s.x.screen().white_pixel,
                                   event_mask=X.ButtonPressMask)
    other.map()
    s.x.sync()
    click_at(s, other, 60, 0)

    def pressed():
        while s.x.pending_events():
            if s.x.next_event().type == X.ButtonPress:
                return True
        return False
    check(bool(e2e.wait_for(pressed, 5, what="the click on the window beside the strip")),
          "a click on the top row beside the strip reaches the window under it")
    check(strips(s) == [(235, 0, 810, 1, 32, 1)], "the strip stays over the bar's columns")
    other.destroy()
    s.x.sync()

    x = 235 + 405
    # One row lower: each 1-px push only brings the pointer to row 0. Every eight
    # crossings the hand waits until XWayland has seen the last one: the compositor
    # queues XWayland's input events only so far (libwayland 1.21 has fixed buffers)
    # and drops XWayland, and with it every X client, once XWayland falls that far
    # behind, which a starved XWayland on a busy machine did in this burst.
    def seen_at(px):
        p = s.root().query_pointer()
        return (p.root_x, p.root_y) == (px, 0)
    for i in range(2 * (SENSITIVITY + 1) * PIXELS_PER_MESSAGE):
        s.place(x + i % 5, 1)
        s.move(0, -1)
        if i % PIXELS_PER_MESSAGE == PIXELS_PER_MESSAGE - 1:
            e2e.wait_for(lambda: seen_at(x + i % 5), 10, interval=0.005,
                         what=f"XWayland to see crossing {i + 1} of the row below the edge")
    # The pointer rests on the edge from here on. (Had it left XWayland's surfaces,
    # XWayland would hand on the motion that took it away only when it comes back,
    # in one piece with the first push, which then does not count.)
    s.place(x, 0)
    check(m.stays(s, lambda: m.is_parked(s, bar), 1.5), "the same motion one row lower leaves the bar parked")

    # At the edge: 50 messages' worth leaves it parked, 8 px more bring it back.
    for _ in range(SENSITIVITY):
        s.move(0, -PIXELS_PER_MESSAGE)
    check(m.stays(s, lambda: m.is_parked(s, bar), 1.5), f"{SENSITIVITY * PIXELS_PER_MESSAGE} px of push: still parked")
    s.move(0, -PIXELS_PER_MESSAGE)
    e2e.wait_for(lambda: m.is_shown(s, bar), 3, interval=0.01, what="the bar shown by the push")
    check(True, f"{(SENSITIVITY + 1) * PIXELS_PER_MESSAGE} px of push against the top edge bring the bar back")
    check(e2e.wait_for(lambda: not strips(s), 2, what="the strip to go") is True, "shown, the bar needs no strip")

    s.place(x, 30)
    check(m.stays(s, lambda: m.is_shown(s, bar), 6.5), "with the pointer over the bar it stays past a hide check")

    # Sign in through the account window, typing on the compositor's keyboard, then into the
    # bar's page. (Not under KWin, which gives windows that bypass it no keys: README.)
    if s.KEYS_FOR_BYPASSING_WINDOWS:
        link = e2e.wait_for(lambda: e2e.first_link(s, bar), 30, what="the home page's sign-in link")
        click_at(s, bar, *link)
        account = s.find_window(proc.pid, "Account", timeout=20)
        e2e.wait_for(lambda: s.geometry(account)[3] > 50, 20, what="the account window to grow")
        left, top, _, _ = s.geometry(account)
        click_into_field(s, account, left + 200, top + 39)
        s.type("demo")
        s.key("Tab")
        s.type("demo")
        s.key("Return")
        e2e.wait_for(lambda: e2e.hidden(account), 20, what="the account window to hide")
        check(True, "typing into the account window signs in")

        field = e2e.wait_for(lambda: e2e.first_link(s, bar) is None and first_field(s, bar), 30,
                             what="the signed-in home page's form in the bar")
        click_into_field(s, bar, *field)
        s.type("12.34")
        s.key("Tab")
        s.key("Tab")
        s.type(NOTE)
        s.key("Return")
        stored = e2e.wait_for(lambda: stored_note(s), 20, what="the typed expense in the database")
        check(stored == (1234,), f"typing into the bar's page works: 12.34 with the note stored ({stored})")
    else:
        print(f"not checked under {sys.argv[1]}: typing into the account window and the bar's page", flush=True)

    # The preferences dialog, an ordinary window that sway places itself: a height
    # typed into it and applied.
    left, top, width, _ = s.geometry(bar)
    click_at(s, bar, left + width - 53 + 17 + 8, top + 2 + 8)  # Configure
    dialog = s.find_window(proc.pid, "Preferences", timeout=30)
    def dialog_painted():
        # The window manager maps and places the new dialog after it exists: until then
        # no mapped window holds the geometry it reports.
        try:
            pixels = s.pixels(*s.geometry(dialog))
        except RuntimeError:
            return False
        return len({p for row in pixels[::8] for p in row[::8]}) > 3
    e2e.wait_for(dialog_painted, 20, what="the dialog painted")
    dl, dt, _, _ = s.geometry(dialog)
    box = e2e.wait_for(lambda: height_box(s, dl, dt), 10, what="the height box")
    click_into_field(s, dialog, *box)
    s.key("End")
    for _ in range(4):
        s.key("BackSpace")
    s.type("120")
    click_at(s, dialog, dl + APPLY[0] + APPLY[2] // 2, dt + APPLY[1] + APPLY[3] // 2)
    try:
        e2e.wait_for(lambda: s.geometry(bar) == (235, 0, 810, 120), 15, what="the bar 120 px high")
        check(True, "typing into the preferences dialog works: the height typed and applied makes the bar 120 px high")
    except AssertionError:
        check(False, f"typing into the preferences dialog works (bar {s.geometry(bar)})")

    # Exit: the top right button of the bar.
    left, top, width, _ = s.geometry(bar)
    click_at(s, bar, left + width - 2 - 17 // 2 - 1, top + 2 + 8)
    code = e2e.wait_for(lambda: proc.poll() is not None, 15, what="zorvel to end after Exit")
    check(proc.returncode == 0, f"Exit ends zorvel (status {proc.returncode})")
    check(strips(s) == [], "no strip is left behind")

check.finish()
