"""The real zorvel under Xvfb: the Hide button slides the bar up from where it
stands (no jump out of sight), and leaves the hide check's interval at
10000 ms: shown again by strokes, the bar stays about 10 s before it hides."""

import time

from Xlib import X, display as xdisplay

import bar_motion as m
from bar_buttons import hide_button
import zorvel_e2e as e2e

check = e2e.Check()
HIDE_BUTTON = hide_button((235, 0, 810, 62))

with e2e.Session() as s:
    proc, bar = m.start_bar_with_pointer_away(s)
    check(m.is_shown(s, bar), "shown at start")
    # Every move of the bar, from the X server's configure events: a look now and
    # then misses ticks whenever the test itself waits for a core.
    watcher = xdisplay.Display(s.display_name)
    watcher.create_resource_object("window", bar.id).change_attributes(event_mask=X.StructureNotifyMask)
    watcher.sync()
    clicked = time.monotonic()
    clicking = m.click_later(s, *HIDE_BUTTON)
    frames = m.watch_until(s, bar, lambda top, opacity: top == m.PARKED_TOP and opacity == 0.0, 5)
    tops = []
    while watcher.pending_events():
        event = watcher.next_event()
        if event.type == X.ConfigureNotify and event.window.id == bar.id and event.y != 0 \
                and (not tops or tops[-1] != event.y):
            tops.append(event.y)
    watcher.close()
    check(tops[:1] == [-4], f"slides up from where it stands: first Top {tops[:1]}")
    check(all(a > b for a, b in zip(tops, tops[1:])), f"steadily upwards (tops seen {tops})")
    check(m.PARKED_TOP not in tops[:-1], "no jump out of sight before the last tick")
    clicking.wait(5)
    took = frames[-1][0] - clicked
    check(took < 1.5, f"parked {took:.2f} s after the click")

    # Shown again by strokes with the pointer away: the next hide check comes a full 10 s later.
    m.move_pointer(s, 20, 700)
    m.send_hook(s, bar, 4, 51)
    woken = time.monotonic()
    e2e.wait_for(lambda: m.is_shown(s, bar), 2, interval=0.01, what="the bar shown again")
    left = m.watch_until(s, bar, lambda top, opacity: top != 0, 20, interval=0.01)
    stayed = left[-1][0] - woken
    # A coarse timer may fire up to 5 % early; 5 s would mean the interval had changed.
    check(8.5 <= stayed <= 12.0, f"after Hide the hide check is still 10 s: it stayed {stayed:.2f} s")
    m.wait_parked(s, bar, 5)
    check(proc.poll() is None, "zorvel still runs")
    m.close_display(s)

check.finish()
