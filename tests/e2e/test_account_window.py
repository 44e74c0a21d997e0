"""The real zorvel under Xvfb against the real budget web application: the bar's sign-in
link opens an "Account" window centred under the bar that grows to its page's height;
signing in ends the flow, the window hides and the bar shows the signed-in home page."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.environ.get("ZORVEL_SOURCE", ""), "tests", "faults"))
import fault_support as f  # noqa: E402
import zorvel_e2e as e2e  # noqa: E402

check = e2e.Check()


def white_pixels(session, left, top, width, height):
    return sum(1 for row in session.pixels(left, top, width, height) for p in row if p == (255, 255, 255))


def xdotool(session, *args):
    subprocess.run(["xdotool", *args], env=session.env, check=True)


with e2e.Session() as s:
    s.start_x()
    _, log = f.start_budgetweb_logged(s, "--demo")
    proc = s.start_zorvel()
    bar = s.find_window(proc.pid, "Zorvel")
    link = e2e.wait_for(lambda: e2e.first_link(s, bar), 30, what="the home page's sign-in link")
    bar_pages = len(f.requests(log, r"GET /Brenvo/ "))

    xdotool(s, "mousemove", str(link[0]), str(link[1]), "click", "1")
    account = s.find_window(proc.pid, "Account", timeout=20)
    left, top, width, _ = s.geometry(account)
    check((left, top, width) == (235 + 405 - 173, 62, 346),
          f"the account window stands centred under the bar at 467,62, 346 wide (got {left},{top},{width})")

    # The grey cover over the page goes only once the window has stopped growing and the
    # page is laid out at that height; a height read before may be a growth step (128 px
    # reads as 4 lines).
    def page_shown():
        height = s.geometry(account)[3]
        return height if height > 40 and white_pixels(s, left + 30, top + 24, 280, height - 28) > 2000 else None
    height = e2e.wait_for(page_shown, 20, what="the account page shown once grown")
    check(height >= 50 and (height - 24) % 26 == 0 and s.geometry(account)[3] == height,
          f"grows to its page's height, {height} px ({(height - 24) // 26} lines)")
    check(white_pixels(s, left + 30, top + 24, 280, height - 28) > 2000, "the account page shows once grown")
    # The first account window closes no earlier one, so nothing sends the bar home again:
    # it still shows the page it had, with the sign-in link where it was.
    homes = len(f.requests(log, r"GET /Brenvo/ ")) - bar_pages
    check(s.find_window(proc.pid, "Zorvel").id == bar.id and homes == 0 and e2e.first_link(s, bar) == link,
          f"the bar stays on its page, shown ({homes} more home page loads, sign-in link at "
          f"{e2e.first_link(s, bar)}, was at {link})")

    # The user name field has the focus; the flow ends on the web application's home page.
    xdotool(s, "mousemove", str(left + 200), str(top + 39), "click", "1")
    xdotool(s, "type", "--delay", "20", "demo")
    xdotool(s, "key", "Tab")
    xdotool(s, "type", "--delay", "20", "demo")
    xdotool(s, "key", "Return")
    e2e.wait_for(lambda: e2e.hidden(account), 20, what="the account window to hide")
    check(e2e.hidden(account), "signing in ends the flow: the account window hides")

    def signed_in():
        bl, bt, bw, _ = s.geometry(bar)
        # The signed-in page has an expense form (white fields) and no sign-in link.
        return e2e.first_link(s, bar) is None and white_pixels(s, bl + 60, bt + 26, bw - 120, 22) > 300
    check(bool(e2e.wait_for(signed_in, 20, what="the signed-in home page in the bar")),
          "the bar shows the signed-in home page")
    check(proc.poll() is None, "zorvel still runs")
    s.x.close()
    s.x = None

check.finish()
