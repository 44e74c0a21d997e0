"""Wayland sessions for end-to-end tests: a headless compositor with XWayland of
the test's own, and a way to drive its pointer and keyboard as a user's hand would.

- sway 1.7 (wlroots): sway refuses to run as root, so it runs as the unprivileged
  user nobody in a folder of its own; root's X clients (zorvel, python-xlib) are
  let into its XWayland with xhost. The test client wayland_input drives its
  virtual pointer and keyboard. One virtual pointer lives for the whole session:
  sway 1.7 fell over when its only pointer went away while XWayland held a
  relative pointer.
- KWin 5.27 (KDE's compositor): as sway, as the user nobody on a session bus of
  its own, with Xwayland and a virtual output. The same test client drives it
  over KWin's fake-input protocol, which KWin offers only to a program that a
  desktop file allows it to: the session writes one for the client before KWin
  starts.
- mutter 43 (GNOME's compositor): on a session bus of its own; its remote-desktop
  interface moves the pointer (relative motion only: absolute motion needs a
  screen-cast stream, that is PipeWire), presses buttons and keys."""

import os
import pwd
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from Xlib import X, display as xdisplay

import zorvel_e2e as e2e

SCREEN = (1280, 800)
# Run by the compositor once XWayland is up: lets root's X clients in, then tells
# where the session is.
READY = ('xhost +si:localuser:root >/dev/null && echo "$WAYLAND_DISPLAY $DISPLAY" > "$XDG_RUNTIME_DIR/ready.tmp"'
         ' && mv "$XDG_RUNTIME_DIR/ready.tmp" "$XDG_RUNTIME_DIR/ready"')
SWAY_CONFIG = """xwayland force
default_border none
output HEADLESS-1 mode {w}x{h} position 0 0
exec sh -c {ready}
"""


class WaylandSession(e2e.Session):
    """What the tests need of any of them: start(), place(), move(), click(), type(), key().

    The compositor's log (XWayland's output in it) and Zorvel's standard error are files
    in the session's home. When the test fails (an exception out of the session, or a
    failed check) they are kept in a folder of their own and their last lines printed:
    a failure seen once in twenty runs can then be read."""

    LOG_LINES = 60
    # Whether the compositor gives XWayland the keys while a window that bypasses the
    # window manager (the bar, the account window) has the X focus or a keyboard grab.
    KEYS_FOR_BYPASSING_WINDOWS = True

    def __init__(self, check=None):
        super().__init__()
        self.check = check
        self.logs = []
        self.failed = False

    def log_file(self, name):
        path = os.path.join(self.home, name)
        self.logs.append(path)
        return open(path, "w")

    def start_zorvel(self, program=None, cwd=None, **kwargs):
        kwargs.setdefault("stderr", self.log_file("zorvel.log"))
        return super().start_zorvel(program, cwd, **kwargs)

    def __exit__(self, kind, *rest):
        self.failed = kind is not None or bool(self.check and self.check.failures)
        self.close()

    def close(self):
        self.end_processes()
        self.end_compositor()
        if self.failed:
            self.keep_logs()
        shutil.rmtree(self.home, ignore_errors=True)

    def end_compositor(self):
        """Ends what end_processes() cannot reach: the compositor's XWayland."""

    def keep_logs(self):
        kept = tempfile.mkdtemp(prefix="zorvel-wayland-failed-")
        for path in self.logs:
            if not os.path.exists(path):
                continue
            shutil.copy(path, kept)
            with open(path, errors="replace") as f:
                lines = f.readlines()
            print(f"--- {os.path.basename(path)}, last {min(len(lines), self.LOG_LINES)} of {len(lines)} lines",
                  flush=True)
            print("".join(lines[-self.LOG_LINES:]), end="", flush=True)
        print(f"--- the logs are kept in {kept}", flush=True)

    def click(self):
        self.button(True)
        self.button(False)

    def pixels(self, left, top, width, height):
        """A rectangle's pixels, read from the topmost mapped window that holds it: a
        rootless XWayland paints no root window, so the root's image shows nothing."""
        for w in reversed(self.root().query_tree().children):
            try:
                if w.get_attributes().map_state != X.IsViewable:
                    continue
                wl, wt, ww, wh = self.geometry(w)
            except Exception:
                continue  # gone meanwhile
            if wl <= left and wt <= top and left + width <= wl + ww and top + height <= wt + wh:
                data = w.get_image(left - wl, top - wt, width, height, X.ZPixmap, 0xFFFFFFFF).data
                return [[tuple(data[(y * width + x) * 4 + 2 - c] for c in range(3)) for x in range(width)]
                        for y in range(height)]
        raise RuntimeError(f"no window holds {width}x{height} at {left},{top}")


class UserCompositorSession(WaylandSession):
    """A compositor that runs as an unprivileged user in a folder of its own (as root:
    the user nobody; sway refuses root), starts READY once XWayland is up, and whose
    pointer and keyboard the test client wayland_input drives, as the same user (a copy
    in that folder)."""

    # evdev key codes
    KEYS = {"Tab": 15, "Return": 28, "BackSpace": 14, "End": 107, "Shift": 42}
    NAME = None

    def __init__(self, check=None):
        super().__init__(check)
        self.input = None
        self.folder = None
        self.compositor = None

    def compositor_command(self, ready):
        """The command line that starts the compositor in self.folder, with the shell
        command ready run once XWayland is up; any files it needs are written here."""
        raise NotImplementedError

    def start(self):
        # As root, the compositor runs as nobody; a user (or root of a user namespace,
        # who cannot become anyone else) runs it as themself.
        as_nobody = os.geteuid() == 0 and open("/proc/self/uid_map").read().split() == ["0", "0", "4294967295"]
        user = pwd.getpwnam("nobody") if as_nobody else pwd.getpwuid(os.geteuid())
        self.folder = tempfile.mkdtemp(prefix=f"zorvel-{self.NAME}-")
        os.chmod(self.folder, 0o755)
        runtime = os.path.join(self.folder, "run")
        os.mkdir(runtime, 0o700)
        # The user may not reach the build tree (a clone in root's home).
        shutil.copy(os.path.join(e2e.BIN, "wayland_input"), self.input_program())
        command, env = self.compositor_command(READY)
        for folder, dirs, files in os.walk(self.folder):
            for name in [folder] + [os.path.join(folder, f) for f in dirs + files]:
                os.chown(name, user.pw_uid, user.pw_gid)
        env.update({"PATH": "/usr/bin:/bin", "HOME": self.folder, "XDG_RUNTIME_DIR": runtime})
        become = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"] if as_nobody else []
        self.compositor = self.spawn(become + command, env=env, stdout=self.log_file(f"{self.NAME}.log"),
                                     stderr=subprocess.STDOUT)
        ready = os.path.join(runtime, "ready")
        e2e.wait_for(lambda: os.path.exists(ready), 30, what=f"{self.NAME} with XWayland")
        wayland, x = open(ready).read().split()
        self.display_name = x
        self.env["DISPLAY"] = x
        self.env["WAYLAND_DISPLAY"] = os.path.join(runtime, wayland)
        self.x = xdisplay.Display(x)
        self.input = self.spawn(become + [self.input_program()], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                text=True, bufsize=1, env=dict(env, WAYLAND_DISPLAY=wayland))
        if not select.select([self.input.stdout], [], [], 10)[0] or self.input.stdout.readline().strip() != "ready":
            raise RuntimeError("the test client could not make its pointer and keyboard")
        return self.x

    def input_program(self):
        return os.path.join(self.folder, "wayland_input")

    def send(self, command, timeout=10.0):
        """One input command; returns once the compositor has handled it."""
        self.input.stdin.write(command + "\n")
        self.input.stdin.flush()
        if not select.select([self.input.stdout], [], [], timeout)[0]:
            raise RuntimeError(f"the compositor did not handle '{command}' within {timeout:.0f} s")
        answer = self.input.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"input command '{command}' answered '{answer}'")

    def place(self, x, y):
        """The pointer to the middle of pixel x,y (its corner may round to the pixel before)."""
        self.send(f"place {2 * x + 1} {2 * y + 1} {2 * SCREEN[0]} {2 * SCREEN[1]}")

    def move(self, dx, dy):
        self.send(f"move {dx} {dy}")

    def button(self, down):
        self.send(f"button 272 {1 if down else 0}")  # the left button

    def type(self, text):
        self.send(f"type {text}")

    def key(self, name):
        """Presses and releases one key: Tab, Return, BackSpace, End, Shift."""
        self.send(f"key {self.KEYS[name]} 1")
        self.send(f"key {self.KEYS[name]} 0")

    def end_processes(self):
        if self.input and self.input.poll() is None:
            self.input.stdin.close()
        super().end_processes()

    def end_compositor(self):
        # XWayland is not sway's child but its grandchild, under a fork of sway that
        # waits for it, and both keep sway's blocked SIGTERM; KWin's XWayland and the
        # session bus of dbus-run-session are in the process group too.
        if self.compositor:
            try:
                os.killpg(self.compositor.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def close(self):
        super().close()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


class SwaySession(UserCompositorSession):
    NAME = "sway"

    def compositor_command(self, ready):
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(w=SCREEN[0], h=SCREEN[1], ready=shlex.quote(ready)))
        return ["sway", "-c", config], {"WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                                        "WLR_LIBINPUT_NO_DEVICES": "1"}


class KWinSession(UserCompositorSession):
    NAME = "kwin"
    # KWin 5.27 gives XWayland the keyboard only while one of its managed windows is
    # active, and deactivates that one when a window that bypasses it takes the X focus.
    KEYS_FOR_BYPASSING_WINDOWS = False

    def compositor_command(self, ready):
        # KWin offers its fake-input protocol to the test client by this desktop file,
        # which names the client's executable (KWin reads /proc/PID/exe).
        applications = os.path.join(self.folder, ".local", "share", "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "zorvel-test-input.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Zorvel's test input\nNoDisplay=true\n"
                    f"Exec={self.input_program()}\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        # A copy of KWin without the file capability (CAP_SYS_RESOURCE) that Debian
        # gives it: a container whose bounding set lacks it cannot run the original
        # at all (EPERM), and KWin runs fine without it.
        kwin = os.path.join(self.folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), kwin)
        return (["dbus-run-session", "--", kwin, "--virtual", "--xwayland", "--width", str(SCREEN[0]),
                 "--height", str(SCREEN[1]), "--socket", "wayland-zorvel", "--no-lockscreen",
                 "--no-global-shortcuts", "--no-kactivities", "sh -c " + shlex.quote(ready)],
                {})


class MutterSession(WaylandSession):
    KEYSYMS = {"Tab": 0xFF09, "Return": 0xFF0D, "BackSpace": 0xFF08, "End": 0xFF57, "Shift": 0xFFE1}
    SERVICE = "org.gnome.Mutter.RemoteDesktop"

    def __init__(self, check=None):
        super().__init__(check)
        self.remote = None
        self.mutter = None

    def start(self):
        import dbus
        bus_daemon = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                stdout=subprocess.PIPE, text=True)
        address = bus_daemon.stdout.readline().strip()
        env = dict(self.env, DBUS_SESSION_BUS_ADDRESS=address)
        env.pop("DISPLAY", None)
        log_path = os.path.join(self.home, "mutter.log")
        self.mutter = self.spawn(["mutter", "--headless", "--wayland", "--wayland-display=wayland-zorvel",
                                  "--virtual-monitor", f"{SCREEN[0]}x{SCREEN[1]}"], env=env,
                                 stdout=self.log_file("mutter.log"), stderr=subprocess.STDOUT)
        runtime = self.env["XDG_RUNTIME_DIR"]

        def ready():
            log = open(log_path).read()
            if "public X11 display :" not in log:
                return None
            auth = [f for f in os.listdir(runtime) if f.startswith(".mutter-Xwaylandauth.")]
            return auth and (log.split("public X11 display ")[1].split(",")[0], os.path.join(runtime, auth[0]))
        x, auth = e2e.wait_for(ready, 30, what="mutter with XWayland")
        self.display_name = x
        # python-xlib reads the authority file's name from this process's environment.
        os.environ["XAUTHORITY"] = self.env["XAUTHORITY"] = auth
        self.env["DISPLAY"] = x
        self.env["WAYLAND_DISPLAY"] = os.path.join(runtime, "wayland-zorvel")
        self.x = e2e.wait_for(lambda: self._connect(x), 20, what=f"XWayland on {x}")
        bus = dbus.bus.BusConnection(address)
        remote = e2e.wait_for(lambda: bus.name_has_owner(self.SERVICE) and bus.get_object(
            self.SERVICE, "/org/gnome/Mutter/RemoteDesktop"), 20, what="mutter's remote desktop")
        path = remote.CreateSession(dbus_interface=self.SERVICE)
        # The session lives as long as this connection.
        self.remote = dbus.Interface(bus.get_object(self.SERVICE, path), self.SERVICE + ".Session")
        self.remote.Start()
        # From the top left corner on, the session knows where the pointer is.
        self.remote.NotifyPointerMotionRelative(-4.0 * SCREEN[0], -4.0 * SCREEN[1])
        self.pointer = (0, 0)
        return self.x

    @staticmethod
    def _connect(name):
        try:
            return xdisplay.Display(name)
        except Exception:
            return None

    def place(self, x, y):
        """By relative motion from where the pointer is. (Not by way of a screen corner: the
        way up there would be a push against the top edge.)"""
        self.move(x - self.pointer[0], y - self.pointer[1])

    def move(self, dx, dy):
        self.remote.NotifyPointerMotionRelative(float(dx), float(dy))
        # The pointer stops at the screen's edges; motion is not accelerated.
        self.pointer = (min(max(self.pointer[0] + dx, 0), SCREEN[0] - 1),
                        min(max(self.pointer[1] + dy, 0), SCREEN[1] - 1))

    def button(self, down):
        self.remote.NotifyPointerButton(272, down)  # the left button

    def type(self, text):
        for c in text:
            self.remote.NotifyKeyboardKeysym(ord(c), True)
            self.remote.NotifyKeyboardKeysym(ord(c), False)

    def key(self, name):
        """Presses and releases one key: Tab, Return, BackSpace, End, Shift."""
        self.remote.NotifyKeyboardKeysym(self.KEYSYMS[name], True)
        self.remote.NotifyKeyboardKeysym(self.KEYSYMS[name], False)

    def end_compositor(self):
        # Its XWayland too.
        if self.mutter:
            try:
                os.killpg(self.mutter.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
