"""The Debian package: CPack builds it from this build tree, with its -dbgsym package beside it;
lintian finds nothing to fix in either; its dependencies name the Debian packages the programs
use; unpacked into a scratch root it holds every file where a Linux user expects it, its
manual pages render without a warning and are found by man -k, its desktop entries, AppStream
metadata and systemd user unit pass their validators, and the unpacked zorvel runs under Xvfb."""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import zorvel_e2e as e2e

check = e2e.Check()
build = sys.argv[1]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


with tempfile.TemporaryDirectory(prefix="zorvel-deb-") as work:
    out = os.path.join(work, "out")
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
                   check=True, cwd=build, stdout=subprocess.DEVNULL)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1, f"one .deb built ({debs})")
    deb = os.path.join(out, debs[0])
    ddebs = [f for f in os.listdir(out) if f.endswith(".ddeb")]
    check(len(ddebs) == 1 and ddebs[0].startswith("zorvel-dbgsym_"), f"and its -dbgsym package ({ddebs})")
    ddeb = os.path.join(out, ddebs[0])

    # Errors and warnings fail; the accepted info tags are listed in the README.
    for package in (deb, ddeb):
        lint = run(["lintian", "--fail-on", "error,warning", package])
        tags = [line for line in lint.stdout.splitlines() if re.match(r"[EW]: ", line)]
        check(lint.returncode == 0 and not tags, f"lintian: {os.path.basename(package)} is clean {tags}")

    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], check=True, capture_output=True,
                             text=True).stdout
    for package in ("libqt6webenginewidgets6", "libqt6widgets6", "libsqlite3-0", "libxi6", "libssl3"):
        check(package in depends, f"depends on {package}")

    root = os.path.join(work, "root")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    binaries = ["usr/libexec/zorvel/zorvel", "usr/libexec/zorvel/updater", "usr/libexec/zorvel/libMouseHook.so",
                "usr/bin/budgetweb"]
    desktop_entries = ["usr/share/applications/org.example.zorvel.desktop", "usr/share/zorvel/zorvel-autostart.desktop"]
    metainfo = "usr/share/metainfo/org.example.zorvel.metainfo.xml"
    pages = ["usr/share/man/man1/zorvel.1.gz", "usr/share/man/man1/budgetweb.1.gz"]
    expected = binaries + desktop_entries + pages + [
        metainfo, "usr/lib/systemd/user/budgetweb.service", "usr/share/doc/zorvel/copyright",
        "usr/share/doc/zorvel/changelog.gz"]
    expected += [f"usr/share/icons/hicolor/{n}x{n}/apps/zorvel.png" for n in (16, 32, 48, 128)]
    for path in expected:
        check(os.path.isfile(os.path.join(root, path)), f"/{path} installed")
    link = os.path.join(root, "usr/bin/zorvel")
    check(os.path.islink(link) and os.readlink(link) == "../libexec/zorvel/zorvel",
          "/usr/bin/zorvel links to the program beside its updater")
    unit = open(os.path.join(root, "usr/lib/systemd/user/budgetweb.service")).read()
    check("\nExecStart=budgetweb --listen 127.0.0.1:8470" in unit, "the user unit starts budgetweb on the bar's address")

    # Stripped programs; their debug symbols in the -dbgsym package, found by build id.
    debug_root = os.path.join(work, "debug")
    subprocess.run(["dpkg-deb", "-x", ddeb, debug_root], check=True)
    for path in binaries:
        full = os.path.join(root, path)
        sections = run(["readelf", "-S", "-n", full]).stdout
        build_id = re.search(r"Build ID: ([0-9a-f]+)", sections).group(1)
        debug_file = os.path.join(debug_root, "usr/lib/debug/.build-id", build_id[:2], build_id[2:] + ".debug")
        check(".debug_info" not in sections and ".symtab" not in sections and os.path.isfile(debug_file),
              f"/{path} is stripped, its debug symbols in zorvel-dbgsym")

    # The documents a user reads and the metadata a desktop reads, through their own validators.
    for page in pages:
        shown = run(["man", "--warnings", "-l", os.path.join(root, page)],
                    env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat"))
        text = shown.stdout
        check(shown.returncode == 0 and not shown.stderr and all(h in text for h in ("FILES", "EXIT STATUS")),
              f"{os.path.basename(page)} renders without a warning {shown.stderr.strip()[:300]}")
    zorvel_page = run(["man", "-l", os.path.join(root, pages[0])], env=dict(os.environ, MANPAGER="cat")).stdout
    check(all(k in zorvel_page for k in ("config.ini", "Sensitivity", "TopPos", "/silentall", "/checknow")),
          "zorvel(1) names config.ini, its keys and the updater's switches")
    budgetweb_page = run(["man", "-l", os.path.join(root, pages[1])], env=dict(os.environ, MANPAGER="cat")).stdout
    options = re.findall(r"^  (--[a-z-]+|-h)", run([os.path.join(root, "usr/bin/budgetweb"), "--help"]).stdout, re.M)
    check(options and all(o in budgetweb_page for o in options), f"budgetweb(1) describes every option of --help {options}")
    man_dir = os.path.join(root, "usr/share/man")
    run(["mandb", "-q", man_dir])
    listed = run(["man", "-M", man_dir, "-k", "budget"]).stdout
    check("zorvel (1)" in listed and "budgetweb (1)" in listed, f"man -k lists both pages ({listed.strip()})")

    for entry in desktop_entries:
        valid = run(["desktop-file-validate", os.path.join(root, entry)])
        check(valid.returncode == 0 and not valid.stdout.strip(), f"desktop-file-validate {entry} {valid.stdout}")
    appstream = run(["appstreamcli", "validate", "--no-net", "--pedantic", os.path.join(root, metainfo)])
    check(appstream.returncode == 0, f"appstreamcli validate passes {appstream.stdout}")
    component = ET.parse(os.path.join(root, metainfo)).getroot()
    launchable = component.findtext("launchable")
    check(component.findtext("id") + ".desktop" == launchable == os.path.basename(desktop_entries[0]),
          f"the AppStream id is the desktop entry's ({launchable})")
    shots = [os.path.basename(i.text) for i in component.iter("image")]
    check(shots and all(os.path.isfile(os.path.join(e2e.SOURCE, "docs/screenshots", s)) for s in shots),
          f"its screenshots are the ones in docs/screenshots ({shots})")
    with gzip.open(os.path.join(root, "usr/share/doc/zorvel/changelog.gz"), "rt") as f:
        check(f.readline().startswith(f"zorvel ({e2e.project_version()}"), "the changelog names this version")

    # No user manager runs here: verify with a runtime folder of its own, the bare ExecStart
    # name made the unpacked program's path (systemd looks it up in /usr/bin), and the unpacked
    # manual pages for its Documentation= link.
    unit_dir = os.path.join(work, "units")
    runtime = os.path.join(work, "runtime")
    os.makedirs(unit_dir)
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(unit_dir, "budgetweb.service"), "w") as f:
        f.write(unit.replace("ExecStart=budgetweb", "ExecStart=" + os.path.join(root, "usr/bin/budgetweb")))
    verify = run(["systemd-analyze", "--user", "verify", os.path.join(unit_dir, "budgetweb.service")],
                 env=dict(os.environ, XDG_RUNTIME_DIR=runtime, MANPATH=man_dir))
    check(verify.returncode == 0 and not verify.stderr.strip() and not verify.stdout.strip(),
          f"systemd-analyze --user verify passes the user unit {verify.stderr.strip()}")

    # The unpacked programs run from the scratch root: the link resolves, the library is found.
    with e2e.Session() as s:
        s.start_x()
        s.start_budgetweb("--demo")
        proc = s.start_zorvel(os.path.join(root, "usr/bin/zorvel"))
        bar = s.find_window(proc.pid, "Zorvel")
        check(s.geometry(bar) == (235, 0, 810, 62), f"the installed zorvel shows its bar ({s.geometry(bar)})")
        check(e2e.wait_for(lambda: e2e.dark_pixels(s.pixels(325, 2, 660, 58)) > 40, 30,
                           what="the installed bar's page"), "and the home page in it")
        ldd = subprocess.run(["ldd", os.path.join(root, "usr/libexec/zorvel/zorvel")], capture_output=True,
                             text=True).stdout
        check(os.path.join(root, "usr/libexec/zorvel/libMouseHook.so") in ldd,
              "the installed zorvel loads the installed libMouseHook.so")

check.finish()
