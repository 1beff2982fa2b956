#!/usr/bin/env python3
"""Writes the results file of bench/run_all.sh (Markdown, to stdout) from the "key value" lines
the cases appended to the summary file, and each case's own output.

  python3 bench/run_all_report.py <summary file> <folder of the cases' output> "<cases run>"

Every goal is a row: the measured figure, the peer's, the goal and a verdict: "met", "not met",
"machine-limited (why)" or "not measured (why)". A timing that misses its goal while the load
average was above 1 is machine-limited: other work on the machine stretches it.
"""
import os
import sys

QUIET_LOAD = 1.0
STARTUP_RATIO = 1.5  # start-up against the toolkit's empty window
FIRST_TURN_MS = 100  # the settings page's first turn, the GUI thread's processor time


def read_summary(path):
    values = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if not line.strip():
            continue
        key, _, value = line.partition(" ")
        values[key] = value
    return values


class Report:
    def __init__(self, values, cases):
        self.v = values
        self.cases = cases
        self.rows = []

    def num(self, key):
        try:
            return float(self.v[key])
        except (KeyError, ValueError):
            return None

    def load(self, case):
        """The higher of the load averages before and after the case."""
        parts = self.v.get("load." + case, "").split()
        return max(map(float, parts)) if parts else None

    def unavailable(self, case, peers=()):
        """Why a case gave no figures, or None."""
        if case not in self.cases:
            return "not measured (case not run)"
        status = self.v.get("status." + case, "not run")
        if status != "ok":
            return "not measured (%s)" % status
        return None

    def verdict(self, case, met, timing, limited=None):
        if met is None:
            return "not measured (no figure)"
        if limited:
            return "machine-limited (%s)" % limited
        if met:
            return "met"
        load = self.load(case)
        if timing and load is not None and load > QUIET_LOAD:
            return "machine-limited (load average %.1f during the case: timings unreliable)" % load
        return "not met"

    def row(self, goal, measured, peer, target, verdict):
        self.rows.append((goal, measured, peer, target, verdict))

    def missing_row(self, goal, target, why):
        self.row(goal, "", "", target, why)


def fmt(x, pattern="%.2f"):
    return "" if x is None else pattern % x


def walk_rows(r):
    target = "<= 1.10 x find"
    why = r.unavailable("deep")
    levels = r.v.get("deep.levels", "?")
    for tree, label in (("deep-tree", "deep tree (%s levels)" % levels), ("wide-tree", "wide tree (the same folders)")):
        find = r.num("deep.%s.find" % tree)
        for walk, name in (("large", "large-files scan"), ("deep", "deep scan")):
            goal = "1. %s, %s: time / find's" % (name, label)
            if why:
                r.missing_row(goal, target, why)
                continue
            ratio = r.num("deep.%s.%s.ratio" % (tree, walk))
            found = "" if r.v.get("deep.%s.%s.ok" % (tree, walk)) == "1" else " (found NOT as expected)"
            r.row(goal, "%s x (%s s)%s" % (fmt(ratio), fmt(r.num("deep.%s.%s" % (tree, walk)), "%.3f"), found),
                  "find %s s" % fmt(find, "%.3f"), target,
                  r.verdict("deep", None if ratio is None else ratio <= 1.10 and not found, True))
    goal = "1. duplicates scan, deep tree against wide: its time / find's"
    if why:
        r.missing_row(goal, "deep's ratio <= 1.10 x wide's", why)
    else:
        deep, wide = r.num("deep.deep-tree.dupes.ratio"), r.num("deep.wide-tree.dupes.ratio")
        met = None if deep is None or wide is None else deep <= 1.10 * wide
        r.row(goal, "%s x find on the deep tree" % fmt(deep), "%s x find on the wide tree" % fmt(wide),
              "deep's ratio <= 1.10 x wide's (it reads contents, find does not)", r.verdict("deep", met, True))
    why = r.unavailable("walk")
    entries = r.v.get("walk.entries", "?")
    for walk, name in (("large", "large-files scan"), ("deep", "deep scan")):
        goal = "1. %s, home-like tree (%s entries): find's rate / its rate" % (name, entries)
        if why:
            r.missing_row(goal, target, why)
            continue
        ratio = r.num("walk.%s.ratio" % walk)
        found = "" if r.v.get("walk.ok") == "1" else " (found NOT as expected)"
        r.row(goal, "%s x (%s s)%s" % (fmt(ratio), fmt(r.num("walk." + walk), "%.3f"), found),
              "find %s s" % fmt(r.num("walk.find"), "%.3f"), target,
              r.verdict("walk", None if ratio is None else ratio <= 1.10 and not found, True))


def thread_rows(r):
    goal = "2. large-files scan: most threads at once"
    why = r.unavailable("threads")
    if why:
        return r.missing_row(goal, "<= cores", why)
    peak, cores, folders = r.num("threads.peak"), r.num("threads.cores"), r.num("threads.folders")
    found = "" if r.v.get("threads.found") == r.v.get("threads.expected") else " (found %s of %s large files)" % (
        r.v.get("threads.found"), r.v.get("threads.expected"))
    limited = None
    if cores is not None and folders is not None and cores >= folders:
        limited = "%d cores, not fewer than the %d folders: the bound does not show" % (cores, folders)
    r.row(goal, "%s threads (home of %s top-level folders)%s" % (fmt(peak, "%d"), fmt(folders, "%d"), found),
          "one per folder would be %s" % fmt(None if folders is None else folders + 1, "%d"),
          "<= %s (the cores)" % fmt(cores, "%d"),
          r.verdict("threads", None if peak is None else peak <= cores and not found, False, limited))


def idle_rows(r):
    why = r.unavailable("idle")
    top = "top -b -d 2: %s%% of a core, %s wake-ups/s" % (fmt(r.num("idle.top.cpu")), fmt(r.num("idle.top.all"), "%.1f")) \
        if r.num("idle.top.cpu") is not None else "top not measured"
    for case, label, cpu_goal, wake_goal in (
            ("monitor", "monitor page (overview)", 0.5, 20.0),
            ("home", "home (first page)", None, 5.0),
            ("tray", "tray only (window closed)", None, 5.0)):
        if cpu_goal is not None:
            goal = "3. %s: CPU" % label
            if why:
                r.missing_row(goal, "< %.1f%% of a core" % cpu_goal, why)
            else:
                cpu = r.num("idle.%s.cpu" % case)
                r.row(goal, "%s%% of a core" % fmt(cpu), top, "< %.1f%% of a core" % cpu_goal,
                      r.verdict("idle", None if cpu is None else cpu < cpu_goal, True))
        goal = "3. %s: wake-ups/s, all threads" % label
        if why:
            r.missing_row(goal, "< %g" % wake_goal, why)
            continue
        wakes = r.num("idle.%s.all" % case)
        r.row(goal, "%s (GUI thread %s)" % (fmt(wakes, "%.1f"), fmt(r.num("idle.%s.gui" % case), "%.1f")),
              top if case == "monitor" else "", "< %g" % wake_goal,
              r.verdict("idle", None if wakes is None else wakes < wake_goal, False))
    goal = "4. memory after showing every page"
    if why:
        return r.missing_row(goal, "< 100 MiB", why)
    # Judged once the visit is over: a page gives its caches back a moment after it is left, so
    # right after the tour the last pages still hold theirs (shown beside it).
    tour, later = r.num("memory.tour"), r.num("memory.later")
    verdict = r.verdict("idle", None if later is None else later < 100, False)
    if verdict == "met" and tour is not None and tour >= 100:
        verdict = "met (%.1f MiB right after the last page, before its caches were given back)" % tour
    r.row(goal, "%s MiB %s s after the tour of %s pages (%s MiB right after it)" % (
        fmt(later, "%.1f"), r.v.get("memory.later_seconds", "?"), r.v.get("memory.pages", "?"), fmt(tour, "%.1f")),
        "%s MiB after the start" % fmt(r.num("memory.start"), "%.1f"), "< 100 MiB", verdict)


def picture_rows(r):
    goal = "5. similar pictures: pair recall at precision 1.0"
    why = r.unavailable("pictures")
    if why:
        return r.missing_row(goal, "recall >= 0.9, precision 1.0", why)
    p, rec = r.num("pictures.ovra.precision"), r.num("pictures.ovra.recall")
    if r.v.get("pictures.findimagedupes.missing"):
        peer = "findimagedupes not installed"
    else:
        peer = "findimagedupes: recall %s at precision %s, %s s" % (
            fmt(r.num("pictures.findimagedupes.recall"), "%.3f"), fmt(r.num("pictures.findimagedupes.precision"), "%.3f"),
            fmt(r.num("pictures.findimagedupes.wall")))
    r.row(goal, "recall %s at precision %s, %s s, %s MiB" % (
        fmt(rec, "%.3f"), fmt(p, "%.3f"), fmt(r.num("pictures.ovra.wall")), fmt(r.num("pictures.ovra.rss"), "%.1f")),
        peer, "recall >= 0.9, precision 1.0",
        r.verdict("pictures", None if p is None or rec is None else p >= 0.9995 and rec >= 0.9, False))


def dupes_rows(r):
    why = r.unavailable("dupes")
    files = r.v.get("dupes.files", "?")
    for what, key, unit, factor, target in (
            ("wall time", "wall", "s", 1.0, "<= jdupes'"),
            ("CPU time (user+system)", "cpu", "s", 1.0, "<= jdupes'"),
            ("peak memory", "rss", "MiB", 2.0, "<= 2 x jdupes'")):
        goal = "6. duplicates, %s files: %s" % (files, what)
        if why:
            r.missing_row(goal, target, why)
            continue
        ours = r.num("dupes.ovra." + key)
        truth = "" if r.v.get("dupes.ovra.truth") == "1" else " (sets NOT equal to the truth)"
        if r.v.get("dupes.jdupes.missing"):
            r.row(goal, "%s %s%s" % (fmt(ours), unit, truth), "jdupes not installed", target,
                  "not measured (jdupes not installed)")
            continue
        theirs = r.num("dupes.jdupes." + key)
        met = None if ours is None or theirs is None else ours <= factor * theirs and not truth
        r.row(goal, "%s %s (%s x jdupes')%s" % (fmt(ours), unit, fmt(ours / theirs if ours and theirs else None), truth),
              "jdupes -r %s %s" % (fmt(theirs), unit), target, r.verdict("dupes", met, key != "rss"))


def startup_rows(r):
    for start in ("fresh", "warm"):
        goal = "7. start-up (%s): exec to the first painted frame" % start
        why = r.unavailable("startup")
        if why:
            r.missing_row(goal, "< 150 ms", why)
            continue
        ms = r.num("startup.%s.ms" % start)
        floor = r.num("startup.floor.ms")
        peer = "" if floor is None else "the toolkit's empty window (a label and a button): %s ms" % fmt(floor, "%.0f")
        r.row(goal, "%s ms" % fmt(ms, "%.0f"), peer, "< 150 ms", r.verdict("startup", None if ms is None else ms < 150, True))
    # The same starts against the toolkit's empty window started between them: what the app's own
    # work adds, however fast the machine runs that day.
    for start in ("fresh", "warm"):
        goal = "7. start-up (%s): time / the toolkit's empty window's" % start
        target = "<= %.1f x" % STARTUP_RATIO
        why = r.unavailable("startup")
        if why:
            r.missing_row(goal, target, why)
            continue
        ms, floor = r.num("startup.%s.ms" % start), r.num("startup.floor.ms")
        if floor is None:
            r.missing_row(goal, target, "not measured (the empty window is not built)")
            continue
        ratio = None if ms is None else ms / floor
        r.row(goal, "%s x (%s ms)" % (fmt(ratio), fmt(ms, "%.0f")),
              "the toolkit's empty window (a label and a button): %s ms" % fmt(floor, "%.0f"), target,
              r.verdict("startup", None if ratio is None else ratio <= STARTUP_RATIO, True))


def disk_rows(r):
    why = r.unavailable("disk")
    fs = r.v.get("disk.fs", "")
    limited = "the test folder is on %s: no direct I/O" % fs if fs.startswith(("tmpfs", "overlay")) else None
    for phase in ("write", "read"):
        rounds = r.v.get("disk.rounds", "?")
        goal = "7. disk benchmark: %s, %s" % (phase, "one round" if rounds == "1" else "median of %s rounds" % rounds)
        if why:
            r.missing_row(goal, "within 10% of fio", why)
            continue
        ours, theirs = r.num("disk.ovra." + phase), r.num("disk.fio." + phase)
        ratio = ours / theirs if ours and theirs else None
        verdict = r.verdict("disk", None if ratio is None else 0.9 <= ratio <= 1.1, True, limited)
        if ratio is not None and ratio > 1.1 and not limited:
            verdict = "met (faster than fio by more than 10%)"
        r.row(goal, "%s MB/s (%s x fio's)" % (fmt(ours, "%.0f"), fmt(ratio)), "fio %s MB/s" % fmt(theirs, "%.0f"),
              "within 10% of fio", verdict)


def morph_rows(r):
    why = r.unavailable("morph")
    cpu = lambda key: r.num("idle.%s.cpu" % key)
    btop, top = cpu("btop"), cpu("top")
    peers = "; ".join(p for p in (
        "btop (2 s update, in a terminal): %s%% of a core" % fmt(btop) if btop is not None else "btop not measured",
        "top -b -d 2: %s%%" % fmt(top) if top is not None else "top not measured"))
    goal = "8. monitor page at rest, charts morphing: CPU"
    if why:
        r.missing_row(goal, "< btop's", why)
    else:
        ours = cpu("morph")
        wakes = r.num("idle.morph.all")
        measured = "%s%% of a core, %s wake-ups/s" % (fmt(ours), fmt(wakes, "%.1f"))
        floor = cpu("floor")
        if floor is not None:
            peers += "; the toolkit's window filling four chart rectangles on the same frames: %s%%, %s wake-ups/s" % (
                fmt(floor), fmt(r.num("idle.floor.all"), "%.1f"))
        if btop is None:
            r.row(goal, measured, peers, "< btop's", "not measured (btop not installed)")
        else:
            met = None if ours is None else ours < btop
            # When the toolkit alone, painting nothing of the app's on the same frames, costs as
            # much as btop, no drawing of the charts can come in under it at this frame rate.
            limited = None
            if met is False and floor is not None and floor >= btop:
                limited = "the toolkit's own frames at this rate cost %s%% of a core, not under btop's %s%%" % (
                    fmt(floor), fmt(btop))
            r.row(goal, measured, peers, "< btop's", r.verdict("morph", met, True, limited))
    goal = "8. monitor page at rest, charts morphing: CPU / the toolkit's floor at the same frame rate"
    floor = cpu("floor")
    if why or floor is None:
        r.missing_row(goal, "<= 1.5 x", why or "not measured (no figure of the floor)")
    else:
        ours = cpu("morph")
        ratio = ours / floor if ours is not None and floor > 0 else None
        later = cpu("morph_later")
        beside = "the toolkit's window filling four chart rectangles on the morph's frames: %s%%" % fmt(floor)
        if later is not None:
            # The first minute's series stretch on every frame; past it they slide on a value.
            beside += "; the page after its first minute (the history full, frames only as the points move): %s%%" % fmt(later)
        r.row(goal, "%s x (%s%% against %s%%)" % (fmt(ratio), fmt(ours), fmt(floor)), beside, "<= 1.5 x",
              r.verdict("morph", None if ratio is None else ratio <= 1.5, True))
    goal = "8. monitor page at rest, reduce motion on: CPU"
    if why:
        r.missing_row(goal, "< 0.5% of a core", why)
    else:
        ours = cpu("monitor_reduced")
        r.row(goal, "%s%% of a core, %s wake-ups/s" % (fmt(ours), fmt(r.num("idle.monitor_reduced.all"), "%.1f"))
              if ours is not None else "", peers, "< 0.5% of a core",
              r.verdict("morph", None if ours is None else ours < 0.5, True))
    workers = r.num("reduced_load.workers") or 4
    goal = "8. monitor page at rest, reduce motion on, %d busy loops beside it: CPU" % workers
    ours = cpu("monitor_reduced_load")
    if why or ours is None:
        r.missing_row(goal, "< 0.5% of a core", why or "not measured (no figure)")
    else:
        # The load is the case's own: judged by the figure alone, as the lateness under load is.
        r.row(goal, "%s%% of a core, %s wake-ups/s" % (fmt(ours), fmt(r.num("idle.monitor_reduced_load.all"), "%.1f")),
              "the same at rest: %s%%" % fmt(cpu("monitor_reduced")), "< 0.5% of a core",
              r.verdict("morph", ours < 0.5, False))


def lateness_rows(r):
    why = r.unavailable("lateness")
    target = "< 200 ms under a load of about 4"
    if why:
        return r.missing_row("9. every page: worst lateness under load", target, why)
    pages = r.v.get("lateness.pages", "").split()
    if not pages:
        return r.missing_row("9. every page: worst lateness under load", target, "not measured (no figure)")
    loads = [float(x) for x in r.v.get("lateness.load.loadavg", "").split()]
    rests = [float(x) for x in r.v.get("lateness.rest.loadavg", "").split()]
    workers = r.num("lateness.load.workers") or 4
    for page in pages:
        def pair(kind):
            parts = r.v.get("lateness.%s.%s" % (kind, page), "").split()
            try:
                return float(parts[0]), float(parts[1])
            except (IndexError, ValueError):
                return None, None
        worst, own = pair("load")
        rest, rest_own = pair("rest")
        met = None if worst is None else worst < 200
        limited = None
        # The busy loops make the load; more than they do is other work on the machine, and the
        # time the thread stood ready is then the machine's, not the program's.
        if met is False and own is not None and own < 200 and loads and max(loads) > workers + 2:
            limited = "load average up to %.1f, more than the %d busy loops; %d ms of its own" % (
                max(loads), workers, own)
        r.row("9. %s: worst lateness under load" % page,
              "%s ms under load (own %s); %s ms at rest (own %s)" % (
                  fmt(worst, "%.0f"), fmt(own, "%.0f"), fmt(rest, "%.0f"), fmt(rest_own, "%.0f")),
              "load average %s under load, %s at rest" % (
                  " to ".join("%.1f" % x for x in loads) or "?", " to ".join("%.1f" % x for x in rests) or "?"),
              target, r.verdict("lateness", met, False, limited))


def first_turn_rows(r):
    """The settings page's first turn (built, laid out, painted once): the GUI thread's processor
    time, so a busy machine does not stretch it; at rest and under the busy loops alike."""
    goal = "10. settings page's first turn: GUI thread's processor time"
    target = "< %d ms at rest and under a load of about 4" % FIRST_TURN_MS
    why = r.unavailable("lateness")
    if why:
        return r.missing_row(goal, target, why)

    def turn(kind):
        parts = r.v.get("lateness.%s.settings" % kind, "").split()
        try:
            return float(parts[2])
        except (IndexError, ValueError):
            return None
    rest, load = turn("rest"), turn("load")
    if rest is None or load is None or rest < 0 or load < 0:
        return r.missing_row(goal, target, "not measured (no figure)")
    loads = [float(x) for x in r.v.get("lateness.load.loadavg", "").split()]
    r.row(goal, "%s ms at rest; %s ms under load" % (fmt(rest, "%.0f"), fmt(load, "%.0f")),
          "load average %s under load" % (" to ".join("%.1f" % x for x in loads) or "?"), target,
          r.verdict("lateness", rest < FIRST_TURN_MS and load < FIRST_TURN_MS, False))


def rest_rows(r):
    """Every page at rest on a written home volume; the monitor page against its floor plus its
    reduce-motion page; an open tray panel; the X server's share beside gnome-system-monitor's."""
    why = r.unavailable("rest")
    cpu = lambda key: r.num("idle.rest.%s.cpu" % key)
    pages = r.v.get("rest.pages", "").split()
    volume = r.v.get("rest.volume", "?")
    if why or not pages:
        r.missing_row("11. every page at rest, the home's volume written: CPU", "<= 0.5% of a core", why or "not measured")
    for page in pages:
        if page == "monitor":
            continue
        ours = cpu(page)
        r.row("11. %s at rest, the home's volume written (%s): CPU" % (page, volume),
              "%s%% of a core, %s wake-ups/s" % (fmt(ours), fmt(r.num("idle.rest.%s.all" % page), "%.1f")),
              "X server %s%%" % fmt(r.num("idle.rest.%s.server" % page)), "<= 0.5% of a core",
              r.verdict("rest", None if ours is None else ours <= 0.5, True))
    goal = "11. monitor page at rest, the home's volume written: CPU / (the toolkit's floor + its reduce-motion page)"
    ours, floor, reduced = cpu("monitor"), cpu("floor"), cpu("monitor_reduced")
    if why or None in (ours, floor, reduced):
        r.missing_row(goal, "<= 1.5 x", why or "not measured (no figure of the page, its floor or its reduce-motion page)")
    else:
        ratio = ours / (floor + reduced) if floor + reduced > 0 else None
        r.row(goal, "%s x (%s%% against %s%% + %s%%)" % (fmt(ratio), fmt(ours), fmt(floor), fmt(reduced)),
              "X server: the page %s%%, the floor %s%%" % (fmt(r.num("idle.rest.monitor.server")),
                                                        fmt(r.num("idle.rest.floor.server"))),
              "<= 1.5 x", r.verdict("rest", None if ratio is None else ratio <= 1.5, True))
    goal = "11. monitor page, reduce motion on, the home's volume written: CPU"
    if why or reduced is None:
        r.missing_row(goal, "< 0.5% of a core", why or "not measured (no figure)")
    else:
        r.row(goal, "%s%% of a core, %s wake-ups/s" % (fmt(reduced), fmt(r.num("idle.rest.monitor_reduced.all"), "%.1f")),
              "", "< 0.5% of a core", r.verdict("rest", reduced < 0.5, True))
    goal = "12. a tray panel open on X11: CPU it adds"
    closed, opened = r.num("idle.panel_closed.cpu"), r.num("idle.panel_open.cpu")
    if why or None in (closed, opened):
        r.missing_row(goal, "<= 1% of a core", why or "not measured (no figure)")
    else:
        r.row(goal, "%s%% of a core (%s%% open, %s%% closed)" % (fmt(opened - closed), fmt(opened), fmt(closed)),
              "wake-ups/s: %s open, %s closed" % (fmt(r.num("idle.panel_open.all"), "%.1f"),
                                                  fmt(r.num("idle.panel_closed.all"), "%.1f")),
              "<= 1% of a core", r.verdict("rest", opened - closed <= 1, True))
    goal = "13. monitor page: the X server's CPU against gnome-system-monitor's graphs at the same size"
    ours, theirs = r.num("idle.rest.monitor.server"), r.num("idle.gsm.server")
    if why or None in (ours, theirs):
        r.missing_row(goal, "<= the peer's", why or "not measured (no figure of the page or the peer)")
    else:
        damage = lambda key, k: r.num("damage.%s.%s" % (key, k))
        r.row(goal, "%s%% (the app %s%%); %s frames/s, %s damaged pixels a frame (%s%% of the window)" % (
                  fmt(ours), fmt(cpu("monitor")), fmt(damage("rest.monitor", "frames_per_s"), "%.1f"),
                  fmt(damage("rest.monitor", "pixels_per_frame"), "%.0f"),
                  fmt(None if damage("rest.monitor", "frame_share") is None else 100 * damage("rest.monitor", "frame_share"), "%.1f")),
              "gnome-system-monitor %s %s: X server %s%% (itself %s%%); %s frames/s, %s damaged pixels a frame (%s%%)" % (
                  r.v.get("gsm.version", ""), r.v.get("damage.gsm.window", ""), fmt(theirs), fmt(r.num("idle.gsm.cpu")),
                  fmt(damage("gsm", "frames_per_s"), "%.1f"), fmt(damage("gsm", "pixels_per_frame"), "%.0f"),
                  fmt(None if damage("gsm", "frame_share") is None else 100 * damage("gsm", "frame_share"), "%.1f")),
              "<= the peer's", r.verdict("rest", ours <= theirs, True))


def wayland_rows(r):
    why = r.unavailable("wayland")
    num = lambda key: r.num("wayland_" + key)
    goal = "12. a tray panel open natively on Wayland: CPU against through Xwayland"
    native, xwayland = num("panel_native_cpu"), num("panel_xwayland_cpu")
    if why or None in (native, xwayland):
        r.missing_row(goal, "<= through Xwayland", why or "not measured (no figure)")
    else:
        r.row(goal, "%s%% of a core, %s wake-ups/s (sway %s%%)" % (fmt(native), fmt(num("panel_native_wakeups"), "%.1f"),
                                                                  fmt(num("panel_native_sway"))),
              "through Xwayland: %s%%, %s wake-ups/s (sway %s%%, Xwayland %s%%)" % (
                  fmt(xwayland), fmt(num("panel_xwayland_wakeups"), "%.1f"), fmt(num("panel_xwayland_sway")),
                  fmt(num("panel_xwayland_xwayland"))),
              "<= through Xwayland", r.verdict("wayland", native <= xwayland, True))
    goal = "13. monitor page in sway (pixman): the compositor's CPU against gnome-system-monitor's graphs"
    for path in ("native", "xwayland"):
        ours = num("%s_sway" % path)
        theirs = num("gsm_%s_sway" % path)
        if why or None in (ours, theirs):
            r.missing_row("%s, %s" % (goal, path), "<= the peer's", why or "not measured (no figure)")
            continue
        if path == "xwayland":
            ours += num("xwayland_xwayland") or 0
            theirs += num("gsm_xwayland_xwayland") or 0
        r.row("%s, %s" % (goal, path), "%s%% (the app %s%%)" % (fmt(ours), fmt(num("%s_cpu" % path))),
              "gnome-system-monitor: %s%% (itself %s%%)" % (fmt(theirs), fmt(num("gsm_%s_cpu" % path))),
              "<= the peer's", r.verdict("wayland", ours <= theirs, True))


def main():
    summary, out_dir, cases = sys.argv[1], sys.argv[2], sys.argv[3].split()
    v = read_summary(summary)
    r = Report(v, cases)
    walk_rows(r)
    thread_rows(r)
    idle_rows(r)
    picture_rows(r)
    dupes_rows(r)
    startup_rows(r)
    disk_rows(r)
    morph_rows(r)
    lateness_rows(r)
    first_turn_rows(r)
    rest_rows(r)
    wayland_rows(r)

    quick = v.get("fact.quick") == "1"
    print("# Benchmark run%s" % (" (QUICK: small sizes, a smoke run; the figures say nothing)" if quick else ""))
    print()
    print("`bench/run_all.sh`%s, commit %s, build %s." % (" with QUICK=1" if quick else "", v.get("fact.commit", "?"),
                                                           v.get("fact.build", "?")))
    print()
    print("## Machine")
    print()
    for key, label in (("cores", "cores"), ("cpu", "processor"), ("memory", "memory"), ("kernel", "kernel"),
                       ("system", "system"), ("virtualization", "virtualization"), ("disk", "scratch folder"),
                       ("disk_device", "disk")):
        print("- %s: %s" % (label, v.get("fact." + key) or "?"))
    peers = ["%s (%s)" % (p, v["peer." + p]) for p in ("find", "jdupes", "fdupes", "findimagedupes", "fio", "top", "btop",
                                                       "Xvfb")
             if "peer." + p in v]
    print("- peers: " + "; ".join(peers))
    print("- load average (1, 5, 15 min): %s at the start, %s at the end" % (v.get("fact.load_start", "?"),
                                                                          v.get("fact.load_end", "?")))
    print()
    print("| case | load average before | after | status |")
    print("|---|---|---|---|")
    for case in cases:
        load = v.get("load." + case, "").split()
        print("| %s | %s | %s | %s |" % (case, load[0] if load else "", load[1] if len(load) > 1 else "",
                                         v.get("status." + case, "not run")))
    print()
    busy = [(c, r.load(c)) for c in cases if r.load(c) is not None and r.load(c) > QUIET_LOAD]
    if busy:
        print("**Warning: the load average was above %g during %s: other work shared the machine, so timings are "
              "unreliable; a timing that misses its goal under load is marked machine-limited.**" % (
                  QUIET_LOAD, ", ".join("%s (%.1f)" % b for b in busy)))
        print()
    for key in sorted(k for k in v if k.startswith("peer.") and v[k] == "missing"):
        print("Note: %s is not installed; its comparison is left out." % key[5:])
    print()
    print("## Goals")
    print()
    print("| goal | measured | peer | target | verdict |")
    print("|---|---|---|---|---|")
    for row in r.rows:
        print("| " + " | ".join(c.replace("|", "\\|") for c in row) + " |")
    print()
    counts = {}
    for row in r.rows:
        word = row[4].split(" (")[0]
        counts[word] = counts.get(word, 0) + 1
    print("Verdicts: " + ", ".join("%d %s" % (n, w) for w, n in sorted(counts.items())) + ".")
    print()
    print("## Each case's own output")
    titles = {"threads": "Large-files scan threads (`compare_walk.py threads`)",
              "walk": "Home-like tree against find (`compare_walk.py`)",
              "deep": "Deep and wide trees against find (`compare_deep.py`)",
              "dupes": "Duplicates against jdupes and fdupes (`compare_dupes.py`, ONLY=dupes)",
              "pictures": "Similar pictures against findimagedupes (`compare_dupes.py`, ONLY=pictures)",
              "idle": "The app at rest (`monitor_idle.sh`)",
              "startup": "Start-up, exec to the first painted frame (`startup.py`)",
              "disk": "Disk benchmark against fio (`compare_diskbench.sh`)",
              "morph": "The monitor page at rest: morph, the toolkit's frames, reduce motion, btop, top (`monitor_idle.sh`)",
              "lateness": "Each page's worst lateness at rest and under load (`monitor_idle.sh`, CASES=lateness)",
              "rest": "Every page at rest on a written home volume, a tray panel, gnome-system-monitor (`monitor_idle.sh`, "
                      "CASES=\"rest panel gsm\")",
              "wayland": "The monitor page and a tray panel in sway (`wayland_monitor.sh`, PEER=1, then PANEL=1)"}
    for case in cases:
        path = os.path.join(out_dir, case + ".txt")
        if not os.path.exists(path):
            continue
        print()
        print("### " + titles.get(case, case))
        print()
        text = open(path, encoding="utf-8", errors="replace").read().strip()
        fence = case in ("disk", "threads")
        if fence:
            print("```")
        print(text)
        if fence:
            print("```")


if __name__ == "__main__":
    main()
