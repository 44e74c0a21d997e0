"""The package on a machine that has never seen Zorvel: a fresh Debian root (debootstrap, minimal
variant, from this machine's Debian mirror), where apt installs the package built from this tree
with nothing but its declared dependencies; there man -k finds its pages, and the installed zorvel
and budgetweb, run from that root under Xvfb, show the bar with its home page.

Downloads a few hundred megabytes and takes minutes: label fresh-root, registered only when the
build is configured with -DZORVEL_FRESH_ROOT_TEST=ON. Needs root and Debian's mirror."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile

import zorvel_e2e as e2e

check = e2e.Check()
build = sys.argv[1]
APT_CACHE = "/var/cache/apt/archives"


def codename():
    with open("/etc/os-release") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)["VERSION_CODENAME"]


def debian_sources(release):
    """(uri, suite, components) of this machine's apt sources for the release and its updates,
    from one-line .list files and deb822 .sources files alike; other repositories are left out."""
    wanted = {release, f"{release}-updates", f"{release}-security"}
    found = []
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        if os.path.exists(path):
            for line in open(path):
                words = line.split("#", 1)[0].split()
                if words and words[0] == "deb":
                    words = [w for w in words[1:] if not w.startswith("[")]
                    if len(words) >= 3 and words[1] in wanted:
                        found.append((words[0], words[1], words[2:]))
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in open(path).read().split("\n\n"):
            fields = {}
            for line in stanza.splitlines():
                if ":" in line and not line.startswith(("#", " ")):
                    key, value = line.split(":", 1)
                    fields[key.strip().lower()] = value.split()
            if "deb" in fields.get("types", []) and fields.get("enabled", ["yes"]) != ["no"]:
                for uri in fields.get("uris", []):
                    for suite in fields.get("suites", []):
                        if suite in wanted:
                            found.append((uri, suite, fields.get("components", ["main"])))
    return found


def in_root(root, command, network=True, extra_mounts=(), **kwargs):
    """Runs command (a shell text) chrooted into root, in a mount namespace of its own (and a
    network namespace with loopback only unless network), with /proc, /dev and the apt cache."""
    mounts = [f'mount -t proc proc "$r/proc"', f'mount --rbind /dev "$r/dev"',
              f'mount --bind {APT_CACHE} "$r{APT_CACHE}"']
    for path in extra_mounts:
        mounts.append(f'mkdir -p "$r{path}" && mount --bind {path} "$r{path}"')
    setup = " && ".join(mounts + ([] if network else ["ip link set lo up"]))
    namespaces = ["--mount"] + ([] if network else ["--net"])
    return ["unshare", *namespaces, "sh", "-ec", f'r=$1; {setup}; exec chroot "$r" /bin/sh -ec "$2"',
            "sh", root, command]


release = codename()
sources = debian_sources(release)
mirror = next((uri for uri, suite, _ in sources if suite == release), None)
check(mirror is not None, f"this machine's apt sources name a Debian mirror for {release} ({sources})")
if mirror is None:
    check.finish()

with tempfile.TemporaryDirectory(prefix="zorvel-fresh-root-", dir="/var/tmp") as work:
    out = os.path.join(work, "out")
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                   check=True, cwd=build, stdout=subprocess.DEVNULL)
    deb = glob.glob(os.path.join(out, "zorvel_*.deb"))[0]

    root = os.path.join(work, "root")
    boot = subprocess.run(["debootstrap", "--variant=minbase", f"--cache-dir={APT_CACHE}", release, root, mirror],
                          capture_output=True, text=True)
    check(boot.returncode == 0, f"debootstrap made a fresh {release} root from {mirror} {boot.stderr[-500:]}")
    if boot.returncode != 0:
        check.finish()
    with open(os.path.join(root, "etc/apt/sources.list"), "w") as f:
        for uri, suite, components in sources:
            f.write(f"deb {uri} {suite} {' '.join(components)}\n")
    shutil.copy("/etc/resolv.conf", os.path.join(root, "etc/resolv.conf"))
    shutil.copy(deb, os.path.join(root, "tmp/zorvel.deb"))

    # What a user types, with nothing recommended: the declared dependencies must be enough.
    install = subprocess.run(in_root(root, "apt-get update -qq && DEBIAN_FRONTEND=noninteractive "
                                     "apt-get install -y -qq --no-install-recommends /tmp/zorvel.deb man-db"),
                             capture_output=True, text=True)
    check(install.returncode == 0, f"apt-get install ./zorvel.deb pulls its dependencies {install.stderr[-800:]}")
    status = subprocess.run(["chroot", root, "dpkg-query", "-W", "-f", "${Status} ${Version}", "zorvel"],
                            capture_output=True, text=True).stdout
    check(status.startswith("install ok installed"), f"zorvel is installed ({status})")
    listed = subprocess.run(["chroot", root, "man", "-k", "zorvel"], capture_output=True, text=True).stdout
    check("zorvel (1)" in listed and "budgetweb (1)" in listed, f"man -k finds the installed pages ({listed.strip()})")

    with e2e.Session() as s:
        s.start_x()
        environment = (f"HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/home DISPLAY={s.display_name} "
                       "QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu "
                       "DBUS_SESSION_BUS_ADDRESS=disabled:")
        run = (f"mkdir -p -m 700 /tmp/home && export {environment} && "
               "budgetweb --demo --db /tmp/home/budget.sqlite >/dev/null 2>&1 & "
               "i=0; until (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null; do i=$((i+1)); "
               "[ $i -lt 100 ] || exit 1; sleep 0.1; done; exec zorvel")
        # The root's own shell is dash, without /dev/tcp: run the wait in bash from the root.
        proc = s.spawn(in_root(root, f"exec /bin/bash -c '{run}'", network=False, extra_mounts=["/tmp/.X11-unix"]))
        bar = s.find_window(proc.pid, "Zorvel", timeout=60)
        check(s.geometry(bar) == (235, 0, 810, 62), f"the installed zorvel shows its bar ({s.geometry(bar)})")
        check(e2e.wait_for(lambda: e2e.dark_pixels(s.pixels(325, 2, 660, 58)) > 40, 60,
                           what="the installed bar's home page"), "with the installed budgetweb's home page in it")

check.finish()
