#!/usr/bin/env python3
"""Memory of zorvel's whole process tree against one bare browser view of the same page.

Under its own Xvfb with the budget web application (demo household) on 127.0.0.1:8470,
it measures the PSS of one bare frameless QtWebEngine view of the home page (as Qt draws
it by default, with GL, and drawn in software as zorvel draws its pages), then of zorvel:
with the bar alone; with a preferences dialog open (three browsers); after ten
Configure / Cancel rounds; with an account window open; after ten account windows, each
replacing the one before; and once the last of them is closed too.
Each figure is read twice once the page has loaded: 2 s later, and 12 s later, once the
web engine's own idle clean-up (it collects a closed page's script heap some 8 s after the
page has gone) has run. PSS shares the libraries' pages with every process that maps them,
so other browsers running beside it lower it unevenly; its anonymous part (heaps, scripts,
surfaces) is shared only within the tree and holds whatever else runs.
Run from the build folder's parent:  tests/e2e/isolated.sh /usr/bin/python3 bench/memory/run.py [rounds]"""

import os
import statistics
import subprocess
import sys
import time

import Xlib.error

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../../tests/e2e"))
sys.path.insert(0, os.path.join(HERE, "../../tests/faults"))
os.environ.setdefault("ZORVEL_BIN", os.path.join(HERE, "../../build/bin"))
import zorvel_e2e as e2e  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from process_memory import tree_anon_pss_kib, tree_pss_kib  # noqa: E402
import fault_support as f  # noqa: E402

ROUNDS = int(sys.argv[1]) if len(sys.argv) > 1 else 3
FIRST_READ = 2.0  # seconds for the browser's processes to settle before the first reading
SETTLED_READ = 12.0  # seconds until the engine's idle clean-up of closed pages has run
BARE = "one bare view"
BARE_SOFTWARE = "bare view drawn in software"
CANCEL = (192 + 37, 328 + 12)  # the dialog's Cancel button, from its client area's corner
CLOSE = (326 + 2 + 8, 0 + 8)  # the account window's close button, from its corner


def settled_pss_mib(pid):
    """(PSS soon after, PSS once settled, its anonymous part once settled) in MiB."""
    time.sleep(FIRST_READ)
    first = tree_pss_kib(pid) / 1024
    time.sleep(SETTLED_READ - FIRST_READ)
    return first, tree_pss_kib(pid) / 1024, tree_anon_pss_kib(pid) / 1024


def painted(session, window):
    left, top, width, height = session.geometry(window)
    return e2e.dark_pixels(session.pixels(left + 90, top + 2, width - 150, height - 4)) > 40


def bare_view(session, backend):
    url = f"http://{e2e.SERVER_HOST}:{e2e.SERVER_PORT}/Brenvo/"
    env = dict(session.env)
    if backend:
        env["QT_QUICK_BACKEND"] = backend
    proc = session.spawn([os.path.join(e2e.BIN, "bench_bare_view"), url], env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = session.find_window(proc.pid, "Zorvel", timeout=30)
    e2e.wait_for(lambda: painted(session, window), 30, interval=0.01, what="the bare view's page")
    pss = settled_pss_mib(proc.pid)
    proc.terminate()
    proc.wait(timeout=15)
    return pss


def open_dialog(session, proc, bar):
    f.click(session, *f.configure_button(session.geometry(bar)))
    dialog = session.find_window(proc.pid, "Preferences", timeout=20)
    time.sleep(1.5)  # its two pages load
    return dialog


def cancel(session, dialog, bar):
    left, top, _, _ = session.geometry(dialog)
    # The pointer goes straight back to the bar, as a hand does: left beside it,
    # the bar's hide check would take it out of sight before the next Configure.
    f.xdotool(session, "mousemove", left + CANCEL[0], top + CANCEL[1], "click", 1,
              "mousemove", *f.configure_button(session.geometry(bar)))

    e2e.wait_for(lambda: e2e.hidden(dialog), 10, what="the dialog hidden")


def zorvel(session):
    proc = session.start_zorvel(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bar = session.find_window(proc.pid, "Zorvel", timeout=30)
    e2e.wait_for(lambda: painted(session, bar), 30, interval=0.01, what="the bar's page")
    # The pointer rests on the bar, or its hide check would park it while memory is read.
    f.xdotool(session, "mousemove", *f.configure_button(session.geometry(bar)))
    figures = {"bar alone": settled_pss_mib(proc.pid)}
    dialog = open_dialog(session, proc, bar)
    figures["dialog open"] = settled_pss_mib(proc.pid)
    cancel(session, dialog, bar)
    for _ in range(9):
        cancel(session, open_dialog(session, proc, bar), bar)
    figures["after 10 Configure/Cancel"] = settled_pss_mib(proc.pid)
    seen = set()
    account = None
    for number in range(10):
        link = e2e.wait_for(lambda: e2e.first_link(session, bar), 30, what="the bar's sign-in link")
        f.click(session, *link)

        def new_account_window():
            for w in session.windows_of(proc.pid):
                try:
                    if w.id not in seen and w.get_wm_name() == "Account" and w.get_attributes().map_state == 2:
                        return w
                except Xlib.error.XError:  # a window went away while it was read
                    pass
            return None
        account = e2e.wait_for(new_account_window, 20, what="a new account window")
        seen.add(account.id)
        e2e.wait_for(lambda: session.geometry(account)[3] > 100, 20, what="the account window grown")
        if number == 0:
            figures["account window open"] = settled_pss_mib(proc.pid)
    figures["after 10 account windows"] = settled_pss_mib(proc.pid)
    # The last one closed by its close button, as the nine before were by the next one.
    left, top, _, _ = session.geometry(account)
    f.click(session, left + CLOSE[0], top + CLOSE[1])
    e2e.wait_for(lambda: e2e.hidden(account), 10, what="the account window closed")
    figures["all 10 closed"] = settled_pss_mib(proc.pid)
    proc.terminate()
    proc.wait(timeout=15)
    return figures


def main():
    rows = {}
    with e2e.Session() as session:
        session.start_x()
        session.start_budgetweb("--demo")
        for _ in range(ROUNDS):
            rows.setdefault(BARE, []).append(bare_view(session, None))
            rows.setdefault(BARE_SOFTWARE, []).append(bare_view(session, "software"))
            for name, value in zorvel(session).items():
                rows.setdefault(name, []).append(value)
    def column(index):
        return {name: statistics.median(v[index] for v in values) for name, values in rows.items()}
    print(f"process tree, MiB (median of {ROUNDS})")
    for title, figures in (("PSS at 2 s", column(0)), ("PSS settled", column(1)),
                           ("anonymous PSS settled", column(2))):
        print(f"{title:28} {'MiB':>8} {'x bare view':>12} {'x bare, software':>17}")
        for name, value in figures.items():
            print(f"  {name:26} {value:8.1f} {value / figures[BARE]:12.2f} "
                  f"{value / figures[BARE_SOFTWARE]:17.2f}")


if __name__ == "__main__":
    main()
