"""End-to-end: the real budgetweb on a free loopback port against hostile and careless
clients: slow ones, password guessers, weak passwords, crowds of anonymous visitors, other
sites, and requests that can only fail. The database passes its integrity check after each."""

import base64
import hashlib
import os
import re
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(__file__))
from budgetweb_client import Server  # noqa: E402

failures = []
GOOD_PASSWORD = "plum tree 42"


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def raw(port, data, source="127.0.0.1", timeout=5):
    """Sends bytes on a connection of its own; returns (status, title, seconds until the answer)."""
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as c:
        c.sendall(data)
        answer = b""
        while b"</html>" not in answer:
            chunk = c.recv(65536)
            if not chunk:
                break
            answer += chunk
    text = answer.decode("latin-1")
    status = re.match(r"HTTP/1\.1 (\d+)", text)
    title = re.search(r"<title>(.*?)</title>", text)
    return (int(status.group(1)) if status else 0, title.group(1) if title else "", time.monotonic() - started)


def timed_get(s, path="/Brenvo/Account.aspx"):
    started = time.monotonic()
    r = s.browser().get(path)
    return r.status, time.monotonic() - started


class SlowClient:
    """A connection that sends its request a piece at a time, a piece a second."""

    def __init__(self, port, source, pieces):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5, source_address=(source, 0))
        self.pieces = list(pieces)
        self.answer = b""
        self.closed_at = None

    def step(self):
        """Sends the next piece and reads what came; True while the server keeps the connection."""
        if self.closed_at:
            return False
        try:
            self.sock.setblocking(False)
            try:
                while True:
                    chunk = self.sock.recv(4096)
                    if not chunk:
                        raise ConnectionResetError
                    self.answer += chunk
            except BlockingIOError:
                pass
            self.sock.sendall(self.pieces.pop(0) if len(self.pieces) > 1 else self.pieces[0])
            return True
        except OSError:
            self.closed_at = time.monotonic()
            self.sock.close()
            return False


def slow_clients():
    s = Server()
    try:
        port = s.port
        head = lambda: [b"GET /Brenvo/ HTTP/1.1\r\nHost: x\r\n"] + [b"X-Slow: %d\r\n" % i for i in range(60)]
        body = lambda: [b"POST /Brenvo/Account.aspx HTTP/1.1\r\nHost: x\r\nContent-Type: a/b\r\nContent-Length: 100\r\n\r\n"] + [b"a"] * 60
        # Forty slow clients each from an address of its own (no budget per address helps
        # there), half of them slow in their head, half in their body; and forty from one
        # address, of which the server keeps its budget and refuses the rest at once.
        spread = [SlowClient(port, f"127.0.1.{i + 1}", head() if i % 2 else body()) for i in range(40)]
        crowd = [SlowClient(port, "127.0.0.2", head()) for _ in range(40)]
        started = time.monotonic()
        for c in spread + crowd:
            c.step()
        times = []
        statuses = set()
        for _ in range(6):
            status, seconds = timed_get(s)
            statuses.add(status)
            times.append(seconds)
        check(statuses == {200} and max(times) < 1.0,
              f"with 80 slow clients connected normal requests are answered at once "
              f"(slowest {max(times) * 1000:.0f} ms, statuses {statuses})")
        # The slow ones trickle on until the server closes them: the deadline is 5 s a request.
        deadline = started + 12
        while time.monotonic() < deadline and any(c.closed_at is None for c in spread + crowd):
            for c in spread + crowd:
                c.step()
            time.sleep(1)
        refused = [c for c in crowd if c.answer.startswith(b"HTTP/1.1 503")]
        check(len(refused) == 8, f"one address gets 32 connections; the other 8 are answered 503 ({len(refused)})")
        held = [c.closed_at - started for c in spread + crowd if c.closed_at and c not in refused]
        check(len(held) == 72 and 4.0 < min(held) and max(held) < 8.0,
              f"every slow request is cut off at its deadline ({len(held)} closed, after "
              f"{min(held or [0]):.1f} to {max(held or [0]):.1f} s)")
        check(timed_get(s)[0] == 200, "the server answers normally afterwards")
        check(s.integrity(), "database intact after the slow clients")
    finally:
        s.stop()


def password_guessing():
    s = Server()
    try:
        owner = s.browser()
        owner.sign_up("victim", GOOD_PASSWORD)
        owner.get("/Brenvo/Logout.aspx")
        guesser = s.browser("127.0.0.3")
        answers = [guesser.sign_in("victim", f"guess {i}") for i in range(6)]
        check(all(r.status == 200 and "Wrong user name or password." in r.body for r in answers),
              "six wrong passwords are each checked and refused")
        r = guesser.sign_in("victim", GOOD_PASSWORD)
        check(r.status == 429 and "Too many failed tries: wait 1 s." in r.body and r.headers.get("retry-after") == "1",
              "then even the right one is refused for a moment, with a message that says so")
        other = s.browser("127.0.0.4")
        check(other.sign_in("victim", GOOD_PASSWORD).status == 429, "from any other address as well")
        until = time.monotonic() + 5
        while (r := other.sign_in("victim", GOOD_PASSWORD)).status == 429 and time.monotonic() < until:
            time.sleep(0.2)
        check(r.status == 303, "after the wait the right password signs in")
        guesser = s.browser("127.0.0.7")
        for i in range(6):
            guesser.sign_in("victim", f"again {i}")
        check(s.browser("127.0.0.8").sign_in("victim", GOOD_PASSWORD).status == 429,
              "guessing again holds the account again")
        check(owner.sign_in("victim", GOOD_PASSWORD).status == 303,
              "but not for the browser that made the account: only its own address's count holds it")

        # One address guessing at many names: its own count stops it.
        roamer = s.browser("127.0.0.5")
        answers = [roamer.sign_in(f"name{i}", "guess") for i in range(11)]
        check(all(r.status == 200 for r in answers), "ten failures from one address are free, and one more")
        r = roamer.sign_in("name99", "guess")
        check(r.status == 429 and "Too many failed tries" in r.body, "then the address is held, whatever the name")
        check(s.browser("127.0.0.6").sign_in("name99", "guess").status == 200, "other addresses are not")

        # Many sign-ins at once do not take every core from the other requests.
        results, times = [], []

        def sign_in(i):
            try:
                results.append(s.browser(f"127.0.2.{i + 1}").sign_in(f"user{i}", "wrong").status)
            except OSError as e:
                results.append(repr(e))
        threads = [threading.Thread(target=sign_in, args=(i,)) for i in range(32)]
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads) and len(times) < 200:
            times.append(timed_get(s)[1])
            time.sleep(0.05)  # a visitor's pace, not a flood
        for t in threads:
            t.join(30)
        check(set(results) <= {200, 429, 503} and len(results) == 32,
              f"32 sign-ins at once are each answered: wrong, held, or busy ({sorted(set(map(str, results)))})")
        check(max(times) < 1.0, f"meanwhile other requests are answered at once (slowest {max(times) * 1000:.0f} ms)")
        check(s.integrity(), "database intact after the guessing")
    finally:
        s.stop()


def weak_passwords():
    s = Server("--demo")
    try:
        b = s.browser()
        base = {"login": "Victor99", "name": "Victor", "email": ""}
        for password, message in (("12345678", "This password is too common."),
                                  ("PassWord", "This password is too common."),
                                  ("qwerty123", "This password is too common."),
                                  (" " * 8, "This password is too easy to guess."),
                                  ("zzzzzzzzzz", "This password is too easy to guess."),
                                  ("victor99", "The password must not be your user name.")):
            r = b.post("/Brenvo/NewAccount.aspx", {**base, "password": password, "repeat": password})
            check(r.status == 200 and message in r.body and s.count("users") == 1,
                  f"new password {password!r}: '{message}', no account made")
        b.sign_up("victor99", GOOD_PASSWORD)
        r = b.post("/Brenvo/PasswordAccount.aspx", {"current": GOOD_PASSWORD, "password": "iloveyou", "repeat": "iloveyou"})
        check(r.status == 200 and "This password is too common." in r.body, "a password change is held to the same rules")
        check(s.browser().sign_in("demo", "demo").status == 303, "the demo account keeps its password demo")
        check(s.integrity(), "database intact after the weak passwords")
    finally:
        s.stop()


def anonymous_sessions():
    s = Server()
    try:
        for i in range(200):
            method = "HEAD" if i % 2 else "GET"
            r = s.browser().request(method, ("/Brenvo/Account.aspx", "/Brenvo/NewAccount.aspx", "/Brenvo/")[i % 3])
            assert r.status == 200, r.status
        check(s.count("sessions") == 0, f"200 anonymous GETs and HEADs store no session ({s.count('sessions')})")
        b = s.browser()
        b.sign_up("anna", GOOD_PASSWORD)
        b.get("/Brenvo/Logout.aspx")
        r = b.sign_in("anna", "wrong one")
        check(r.status == 200 and s.count("sessions") == 0, "a refused sign-in stores none either")
        check(b.sign_in("anna", GOOD_PASSWORD).status == 303 and s.count("sessions") == 1,
              "the visitor's form token works, and signing in stores one session")
        check(s.browser().sign_in("anna", GOOD_PASSWORD, token="0" * 32).status == 403,
              "a made-up form token is refused")
        # Rows that expired while the server ran (written behind its back) go at the next sign-in.
        now = int(time.time())
        user = s.query("SELECT id FROM users")[0][0]
        with __import__("sqlite3").connect(s.db) as c:
            c.execute("INSERT INTO sessions(token_hash, user_id, csrf, created_at, last_seen) VALUES(?, ?, 'x', ?, ?)",
                      (b"a" * 32, user, now - 40 * 86400, now - 31 * 86400))
            c.execute("INSERT INTO sessions(token_hash, user_id, csrf, created_at, last_seen) VALUES(?, NULL, 'x', ?, ?)",
                      (b"b" * 32, now - 3 * 86400, now - 2 * 86400))
        s.browser().sign_in("anna", GOOD_PASSWORD)
        check(s.count("sessions") == 2, f"expired sessions are purged while running ({s.count('sessions')} left of 4)")
        check(s.integrity(), "database intact after the anonymous visitors")
    finally:
        s.stop()


def logout_from_other_sites():
    s = Server()
    try:
        b = s.browser()
        b.sign_up("lena", GOOD_PASSWORD)
        own = f"http://127.0.0.1:{s.port}"
        signed_in = lambda: "Sign in" not in b.get("/Brenvo/").body
        for headers in ({"Sec-Fetch-Site": "cross-site"}, {"Sec-Fetch-Site": "same-site"},
                        {"Origin": "http://evil.example"}, {"Referer": "http://evil.example/page"},
                        {"Referer": f"http://127.0.0.1:{s.port + 1}/trap"}):
            r = b.request("GET", "/Brenvo/Logout.aspx", headers=headers)
            check(r.status == 403 and "not signed out" in r.body and signed_in(), f"logout with {headers}: refused")
        for headers in ({}, {"Sec-Fetch-Site": "none"},
                        {"Sec-Fetch-Site": "same-origin", "Referer": own + "/Brenvo/Default.aspx"}):
            if not signed_in():
                b.sign_in("lena", GOOD_PASSWORD)
            r = b.request("GET", "/Brenvo/Logout.aspx", headers=headers)
            check(r.status == 200 and "You have signed out." in r.body and not signed_in(), f"logout with {headers}: done")
        check(s.integrity(), "database intact after the logouts")
    finally:
        s.stop()


def pages_say_who_may_frame_them():
    s = Server()
    try:
        b = s.browser()
        b.sign_up("mara", GOOD_PASSWORD)
        pages = [b.get(p) for p in ("/Brenvo/", "/Brenvo/ManageTypesF.aspx", "/Brenvo/ModUserF.aspx",
                                    "/Brenvo/PasswordAccount.aspx", "/Brenvo/Nope.aspx", "/elsewhere")]
        pages += [s.browser().get(p) for p in ("/Brenvo/Account.aspx", "/Brenvo/NewAccount.aspx", "/Brenvo/")]
        pages.append(b.post("/Brenvo/", {"amount": "1"}, token=False))
        for r in pages:
            csp = r.headers.get("content-security-policy", "")
            css = re.search(r"<style>(.*?)</style>", r.body, re.S).group(1)
            digest = base64.b64encode(hashlib.sha256(css.encode()).digest()).decode()
            check("frame-ancestors 'self'" in csp and "default-src 'none'" in csp and f"'sha256-{digest}'" in csp
                  and r.headers.get("x-frame-options") == "SAMEORIGIN",
                  f"{r.status} page: framed only by this site, its own style element allowed by hash")
            check(" style=" not in r.body and "<script" not in r.body, f"{r.status} page: no style attribute, no script")

        type_id = s.query("SELECT id FROM budget_types LIMIT 1")[0][0]
        fields = {"amount": "2.50", "type": str(type_id), "note": ""}
        for headers in ({"Origin": "http://evil.example"}, {"Origin": "null"}, {"Sec-Fetch-Site": "cross-site"},
                        {"Origin": f"http://127.0.0.1:{s.port + 1}"}):
            r = b.post("/Brenvo/", fields, headers=headers)
            check(r.status == 403 and s.count("expenses") == 0, f"a post with {headers} is refused, even with the token")
        r = b.post("/Brenvo/", fields, headers={"Origin": f"http://127.0.0.1:{s.port}", "Sec-Fetch-Site": "same-origin"})
        check(r.status == 303 and s.count("expenses") == 1, "a post from the site itself is taken")
        check(s.integrity(), "database intact after the other sites")
    finally:
        s.stop()


def small_faults():
    s = Server()
    try:
        port = s.port
        for what, data, status, title in (
                ("a request line that is no request", b"NONSENSE\r\n\r\n", 400, "Bad Request"),
                ("an address of 9000 characters", b"GET /Brenvo/" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n", 414, "URI Too Long"),
                ("a body of 100 MB announced", b"POST /Brenvo/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n", 413,
                 "Content Too Large"),
                ("a PATCH without a body", b"PATCH /Brenvo/ HTTP/1.1\r\nHost: x\r\n\r\n", 404, "Not Found"),
                ("a POST without a length", b"POST /Brenvo/Account.aspx HTTP/1.1\r\nHost: x\r\n\r\n", 403, "Form expired"),
                ("a chunked body", b"POST /Brenvo/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 411,
                 "Length Required"),
                ("40 KB of header fields", b"GET /Brenvo/ HTTP/1.1\r\n" + b"X-Big: aaaaaaaaaaaaaaaaaaaaaaaa\r\n" * 1300, 431,
                 "Request Header Fields Too Large")):
            got, got_title, seconds = raw(port, data)
            check(got == status and got_title == title and seconds < 1.0,
                  f"{what}: {status} '{title}' at once ({got} '{got_title}', {seconds * 1000:.0f} ms)")

        owner, intruder = s.browser(), s.browser()
        owner.sign_up("olga", GOOD_PASSWORD)
        intruder.sign_up("ivan", GOOD_PASSWORD)
        theirs = s.query("SELECT t.id FROM budget_types t JOIN users u ON u.id = t.user_id WHERE u.login = 'olga'")[0][0]
        before = s.query("SELECT * FROM budget_types ORDER BY id")
        for action in ("save", "delete"):
            r = intruder.post("/Brenvo/ManageTypesF.aspx", {"action": action, "id": str(theirs), "name": "Mine", "amount": "1"})
            check(r.status == 200 and "This budget type is not in your list; nothing was changed." in r.body
                  and s.query("SELECT * FROM budget_types ORDER BY id") == before,
                  f"{action} of another user's budget type: a clear message, nothing changed")
        check(s.integrity(), "database intact after the small faults")
    finally:
        s.stop()

    # Stopping with an idle keep-alive connection open does not wait for it.
    s = Server()
    try:
        with socket.create_connection(("127.0.0.1", s.port), timeout=5) as c:
            c.sendall(b"GET /Brenvo/ HTTP/1.1\r\nHost: x\r\n\r\n")
            answer = b""
            while b"</html>" not in answer:
                answer += c.recv(65536)
            started = time.monotonic()
            s.proc.send_signal(signal.SIGTERM)
            code = s.proc.wait(timeout=10)
            seconds = time.monotonic() - started
            check(code == 0 and seconds < 1.0, f"SIGTERM with an idle keep-alive connection ends at once ({seconds * 1000:.0f} ms)")
        check(s.integrity(), "database intact after the stop")
    finally:
        s.stop()


def main():
    slow_clients()
    password_guessing()
    weak_passwords()
    anonymous_sessions()
    logout_from_other_sites()
    pages_say_who_may_frame_them()
    small_faults()
    print(f"{len(failures)} failed", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
