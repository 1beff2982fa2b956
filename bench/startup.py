#!/usr/bin/env python3
"""Start-up: from exec to the main window's first painted frame, as a desktop's launch feedback
sees it, fresh and warm, with what the time before it holds.

The real program on a private Xvfb display and session bus (which starts no service on demand:
BUS_SERVICES=1 lets it start the system's session services), as nobody (as the calling user when
not root) with a home of its own below a scratch folder, never the real one. The program writes the moment its
first frame is painted and the steps before it (OVRA_STARTUP_TRACE, src/app/StartupTrace.h);
this script takes the steady clock just before it runs the program and hands it over
(OVRA_STARTUP_T0), so the figure counts from exec, the loading of the libraries included.

  fresh  a home the program never ran in (no settings of its own, no caches, no history;
         onboarding already done, so the first screen is the one every later start shows)
  warm   the same home again, after a run that ended normally

  floor  bench/startupfloor's empty window (a label and a button, no app), started the same way
         between the app's runs: what the machine and the toolkit take before any of the app's
         own work (FLOOR_BINARY; left out when it is not built)

  bench/startup.py                          # 5 runs each (RUNS), release build
  OVRA_BINARY=build/dev/src/app/ovra RUNS=3 bench/startup.py

Prints a table of the medians and the steps of the median warm run. With OVRA_BENCH_SUMMARY
set, the figures are also appended to that file as "key value" lines (bench/run_all.sh reads
them).
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from bench_summary import summary

BINARY = os.path.realpath(os.environ.get("OVRA_BINARY", "build/release/src/app/ovra"))
RUNS = int(os.environ.get("RUNS", "5"))
FLOOR = os.path.realpath(os.environ.get(
    "FLOOR_BINARY", os.path.join(os.path.dirname(BINARY), "../../bench/startupfloor/empty_window")))
GOAL_MS = 150


def load_average():
    return float(open("/proc/loadavg").read().split()[0])


def start_display():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


# The session bus starts no service on demand. A desktop session's own services (the settings
# portal, its document portal and backends) are either running there already, and answer at
# once, or missing; on this bare bus, a call to one started it, and backends that find no
# desktop session kept failing and were started again, for seconds after each start of the
# program, each of them taking the measured core for tens of milliseconds. BUS_SERVICES=1 keeps
# the system's session services startable, as before.
BUS_CONFIG = """<busconfig><type>session</type><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>"""


def start_bus(scratch, as_nobody):
    """A session bus for the run, as a desktop session has one (without it the program's bus
    client tries to launch one of its own on every start). None when dbus-daemon is missing."""
    if not shutil.which("dbus-daemon"):
        return None, None
    folder = os.path.join(scratch, "bus")
    os.makedirs(folder, mode=0o700)
    if os.environ.get("BUS_SERVICES") == "1":
        argv = ["dbus-daemon", "--session"]
    else:
        config = os.path.join(scratch, "bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG % folder)
        argv = ["dbus-daemon", "--config-file=" + config]
    argv += ["--nofork", "--nopidfile", "--print-address=1", "--address=unix:dir=" + folder]
    if as_nobody:
        subprocess.run(["chown", "nobody", folder], check=True)
        argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + argv
    bus = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin"})
    address = bus.stdout.readline().decode().strip()
    return (bus, address) if address else (None, None)


def make_home(scratch, name, as_nobody):
    home = os.path.join(scratch, name)
    os.makedirs(os.path.join(home, ".config", "Ovra"))
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    with open(os.path.join(home, ".config", "Ovra", "Ovra.conf"), "w") as f:
        f.write("[General]\novra.onboarded=true\n")
    if as_nobody:
        subprocess.run(["chown", "-R", "nobody", home], check=True)
    return home


# Before each start: the program ended just before (the empty window is killed outright) is
# still being torn down by the X server and the bus for a moment, and a start in that moment
# measured it too (fresh starts, which follow the empty window, by 10-20 ms). A desktop's
# launch comes on a quiet session.
SETTLE_S = 0.3


def launch(home, display, bus, trace, as_nobody, binary=BINARY):
    """Milliseconds from exec to the first painted frame and the program's steps."""
    time.sleep(SETTLE_S)
    open(trace, "w").close()
    os.chmod(trace, 0o666)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": home + "/.config",
           "XDG_DATA_HOME": home + "/.local/share", "XDG_CACHE_HOME": home + "/.cache",
           "XDG_STATE_HOME": home + "/.local/state", "XDG_RUNTIME_DIR": home + "/run", "QT_QPA_PLATFORM": "xcb",
           "DISPLAY": display, "LANG": "C.UTF-8", "OVRA_STARTUP_TRACE": trace}
    if bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = bus
    argv = [binary]
    if as_nobody:
        argv = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + argv
    env["OVRA_STARTUP_T0"] = str(time.monotonic_ns())
    app = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    text = ""
    while time.monotonic() < deadline and "first-paint" not in text:
        time.sleep(0.01)
        text = open(trace).read()
    time.sleep(0.5)  # the steps after the first frame
    app.send_signal(signal.SIGTERM)  # ends like the quit command: the home is left as a normal run leaves it
    try:
        app.wait(10)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
    text = open(trace).read()
    first = [line.split() for line in text.splitlines() if line.startswith("first-paint ")]
    if not first:
        raise SystemExit("no first frame within 20 s")
    steps = []
    for line in text.splitlines():
        parts = line.split(" ", 5)
        if parts[0] == "step" and len(parts) == 6:
            steps.append((float(parts[1]), float(parts[2]), float(parts[3]), float(parts[4]), parts[5]))
    return float(first[0][1]), steps


def main():
    if not os.access(BINARY, os.X_OK):
        raise SystemExit("missing %s (a release build: make bench)" % BINARY)
    as_nobody = os.geteuid() == 0
    scratch = tempfile.mkdtemp(prefix="ovra-startup.", dir=os.environ.get("BENCH_TMP", "/var/tmp"))
    os.chmod(scratch, 0o755)
    xvfb, display = start_display()
    bus, address = start_bus(scratch, as_nobody)
    try:
        load = load_average()
        fresh, warm, warm_steps, floor = [], [], [], []
        with_floor = os.access(FLOOR, os.X_OK)
        for n in range(RUNS):
            if with_floor:
                ms, _ = launch(make_home(scratch, "floor-%d" % n, as_nobody), display, address,
                               os.path.join(scratch, "floor-trace-%d" % n), as_nobody, FLOOR)
                floor.append(ms)
            home = make_home(scratch, "home-%d" % n, as_nobody)
            trace = os.path.join(scratch, "trace-%d" % n)
            ms, _ = launch(home, display, address, trace, as_nobody)
            fresh.append(ms)
            ms, steps = launch(home, display, address, trace, as_nobody)
            warm.append(ms)
            warm_steps.append((ms, steps))
        load = max(load, load_average())
    finally:
        if bus:
            bus.terminate()
            bus.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    print("ovra %s, %d runs each (median), load average %.1f, %s" % (
        BINARY, RUNS, load, ("a session bus of its own" + (", the system's session services startable" if os.environ.get("BUS_SERVICES") == "1"
                                                             else ", no service started on demand"))
        if address else "no session bus (dbus-daemon is missing or did not start)"))
    print()
    print("| start | exec to first painted frame (median) | fastest | slowest | goal |")
    print("|---|---|---|---|---|")
    for label, values in (("fresh (new home)", fresh), ("warm (same home again)", warm)):
        print("| %s | %.0f ms | %.0f ms | %.0f ms | < %d ms |" % (label, statistics.median(values), min(values),
                                                               max(values), GOAL_MS))
    if floor:
        print("| for comparison: the toolkit's empty window (a label and a button, no app) | %.0f ms | %.0f ms | %.0f ms | |" % (
            statistics.median(floor), min(floor), max(floor)))
        summary("startup.floor.ms", "%.1f" % statistics.median(floor))
    summary("startup.fresh.ms", "%.1f" % statistics.median(fresh))
    summary("startup.warm.ms", "%.1f" % statistics.median(warm))
    summary("startup.runs", RUNS)

    # The median warm run, step by step: wall time of each step, the part the GUI thread ran on
    # a processor, and the part it stood ready while other work had the processors.
    ms, steps = sorted(warm_steps)[len(warm_steps) // 2]
    print()
    print("What the median warm start (%.0f ms) holds, step by step on the GUI thread (\"loading\" is exec to"
          " main: the dynamic loader and static data):" % ms)
    print()
    print("| step | ends at | wall | ran | waited for a processor | blocked or other |")
    print("|---|---|---|---|---|---|")
    for at, wall, ran, queued, name in steps:
        name = "loading (exec to main)" if name == "program loaded" else name
        after = " (after the first frame)" if at > ms + 0.05 else ""
        print("| %s%s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms |" % (
            name, after, at, wall, ran, queued, max(0.0, wall - ran - queued)))
    before = [s for s in steps if s[0] <= ms + 0.05]
    for at, wall, ran, queued, name in before:
        summary("startup.step.%s" % name.replace(" ", "_"), "%.1f" % wall)


if __name__ == "__main__":
    main()
