"""An account page that reloads itself every 200 ms, 55 times, in one account window
(a user retrying a sign-in, a page that posts back to itself). Each later page's growth
starts from the step the last one left; the window must still never be taller than
the screen, and each page ends at its own height: 2 lines, 76 px, and the last page,
which stays, 3 lines, 102 px. A small HTTP server
of the test's own stands in for the budget web application on the bar's address: its
home page is one big link to ReloadAccount.aspx. Every size the window takes is read
from the X server's configure events, so that no tick, however short, goes unseen."""

import http.server
import os
import sys
import threading

from Xlib import X, display as xdisplay

sys.path.insert(0, os.path.join(os.environ.get("ZORVEL_SOURCE", ""), "tests", "faults"))
import bar_motion as m  # noqa: E402
import fault_support as f  # noqa: E402
import zorvel_e2e as e2e  # noqa: E402

check = e2e.Check()
RELOADS = 55
TARGET = 2 * 26 + 24
LAST_TARGET = 3 * 26 + 24
SCREEN_HEIGHT = 800
HOME = f.home_linking_to("ReloadAccount.aspx")


def account_page(reload):
    """Two lines that reload themselves, or at the end three that stay."""
    rows = "<div>Signing</div><div>in</div>" + ("<script>setTimeout(function () { location.reload(); }, 200);"
                                                "</script>" if reload else "<div>done</div>")
    return f"<!DOCTYPE html><html><head><title>Account</title></head><body>{rows}</body></html>".encode()


class Pages(http.server.BaseHTTPRequestHandler):
    served = []

    def do_GET(self):
        Pages.served.append(self.path)
        if self.path == "/Brenvo/ReloadAccount.aspx":
            body = account_page(Pages.served.count(self.path) < RELOADS)
        else:
            body = {"/Brenvo/": HOME}.get(self.path)
        f.answer(self, body, [("Cache-Control", "no-store")])

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer((e2e.SERVER_HOST, e2e.SERVER_PORT), Pages)
threading.Thread(target=server.serve_forever, daemon=True).start()
try:
    with e2e.Session() as s:
        f.without_session_bus(s)
        s.start_x()
        proc = s.start_zorvel()
        bar = f.find_window(s, proc.pid, "Zorvel")
        f.bar_at(s, bar, 0, (810, 62), 30)
        link = e2e.wait_for(lambda: f.account_link(s, bar), 30, what="the home page's link")
        f.click(s, *link)
        account = f.find_window(s, proc.pid, "Account", timeout=20)

        # Every size the window takes, on a connection of its own.
        watcher = xdisplay.Display(s.display_name)
        watched = watcher.create_resource_object("window", account.id)
        watched.change_attributes(event_mask=X.StructureNotifyMask)
        watcher.sync()
        heights = []

        def read_heights():
            while watcher.pending_events():
                event = watcher.next_event()
                if event.type == X.ConfigureNotify and event.window.id == account.id:
                    heights.append(event.height)

        def settled():
            read_heights()
            return s.geometry(account)[3] == LAST_TARGET
        e2e.wait_for(settled, 90, interval=0.02, what=f"{RELOADS} loads of the account page and the last one grown")
        check(m.stays(s, lambda: s.geometry(account)[3] == LAST_TARGET, 1.0),
              f"after {RELOADS} loads of the page in one window the last ends at its {LAST_TARGET} px")
        read_heights()
        windows = [w for w in s.windows_of(proc.pid) if w.get_wm_name() == "Account"]
        check(len(windows) == 1, f"all in one account window ({len(windows)} windows)")
        tallest = max(heights, default=0)
        check(0 < tallest <= SCREEN_HEIGHT,
              f"no size of the window is taller than the {SCREEN_HEIGHT}-px screen (tallest {tallest} px "
              f"of {len(heights)} sizes seen)")
        # Each later page's first tick makes the window taller than its page, then its target.
        check(heights.count(TARGET) >= RELOADS - 5, f"page after page ends at {TARGET} px "
                                                     f"({heights.count(TARGET)} times)")
        check(proc.poll() is None, "zorvel still runs")
        watcher.close()
        check(f.exit_bar(s, proc, bar), "zorvel ends normally from the bar's Exit")
finally:
    server.shutdown()

check.finish()
