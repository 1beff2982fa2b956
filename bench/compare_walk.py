#!/usr/bin/env python3
"""Generates a home-like tree of 200,000 entries, times Ovra's large-files and deep scans on it
against `find <tree> -printf '%s\\n'` (warm cache, best of five after one warming run) and
prints a Markdown table with entries per second.

  bench/compare_walk.sh             # builds the release benchmarks, then runs this
  SCALE=0.1 bench/compare_walk.sh   # a tenth of the tree, for a quick look
  python3 bench/compare_walk.py threads   # the large-files scan's threads on a home of 120 folders

Ovra's walks do not enter hidden folders nor the skipped build folders (node_modules and
the like); they still examine those folders themselves. Their rate counts the entries they
examine, find's counts everything it prints.

With OVRA_BENCH_SUMMARY set, the figures are also appended to that file as "key value" lines
(bench/run_all.sh reads them). RUNS sets the timed runs (5).
"""
import json
import os
import random
import subprocess
import sys
import time

from bench_summary import summary

SCALE = float(os.environ.get("SCALE", "1"))
BASE = os.environ.get("BENCH_DIR", os.path.join(os.path.expanduser("~"), "ovra-bench"))
BENCH = os.environ.get("OVRA_BENCH_BINARY", "build/release/bench/fs_scanners_bench")
HOME = os.path.join(BASE, "home-%d" % int(200000 * SCALE))
RUNS = int(os.environ.get("RUNS", "5"))
DAY = 86400
MIB = 1 << 20
SKIPPED = {"node_modules", "Pods", "Carthage", "__pycache__", "DerivedData", ".build"}
TOP = ["Documents", "Downloads", "Pictures", "Music", "Videos", "Desktop", "Projects", "Library"]
HIDDEN_TOP = [".config", ".local", ".cache", ".mozilla"]


class Tree:
    def __init__(self, root, rng):
        self.root = root
        self.rng = rng
        self.entries = 0   # everything below the root
        self.visible = 0   # what Ovra's walks examine
        self.expected = {"large": 0, "installers": 0, "partials": 0}
        self.now = time.time()

    def hidden_or_skipped(self, path):
        rel = os.path.relpath(path, self.root)
        parts = [] if rel == "." else rel.split(os.sep)
        return any(p.startswith(".") or p in SKIPPED for p in parts)

    def count(self, path):
        self.entries += 1
        if not self.hidden_or_skipped(os.path.dirname(path)):
            self.visible += 1

    def mkdir(self, path):
        os.mkdir(path)
        self.count(path)

    def file(self, path, size, age_days=None, allocate=False):
        with open(path, "wb") as f:
            if size <= 4096:
                f.write(b"o" * size)
            elif allocate:
                os.posix_fallocate(f.fileno(), 0, size)  # blocks reserved: no sparse file
            else:
                f.truncate(size)  # sparse: the walks read only the logical size
        if age_days is not None:
            t = self.now - age_days * DAY
            os.utime(path, (t, t))
        self.count(path)

    def small_size(self):
        r = self.rng.random()
        if r < 0.1:
            return 0
        if r < 0.6:
            return self.rng.randrange(1, 4096)
        if r < 0.9:
            return self.rng.randrange(4096, 1 << 20)
        return self.rng.randrange(1 << 20, 50 * MIB)


def make_home(root, entries=int(200000 * SCALE)):
    marker = os.path.join(BASE, os.path.basename(root) + ".json")
    if os.path.exists(marker) and os.path.isdir(root):
        return json.load(open(marker))
    subprocess.run(["rm", "-rf", root], check=True)
    os.makedirs(root)
    t = Tree(root, random.Random(13))
    rng = t.rng
    folders = []         # where Ovra's walks go
    closed = []          # hidden and skipped folders: about 5% of the entries go there
    depth = {root: 0}
    shallow = []         # folders at most 3 levels down, where deep branches start anew
    for name in TOP + HIDDEN_TOP:
        t.mkdir(os.path.join(root, name))
        (closed if name.startswith(".") else folders).append(os.path.join(root, name))
        depth[os.path.join(root, name)] = 1
    shallow = list(folders)

    # What the scans should find, with a few on the wrong side of each limit.
    hits = []
    for i in range(int(40 * max(SCALE, 0.1))):
        hits.append(("large%02d.mkv" % i, 100 * MIB + rng.randrange(0, 3000 * MIB), 10, None))
        hits.append(("almost%02d.mov" % i, 100 * MIB - 1 - rng.randrange(0, 50 * MIB), 10, None))
    for i, ext in enumerate(["iso", "deb", "rpm", "ISO", "AppImage", "run"] * 4):  # this desktop's packages
        old = i % 2 == 0
        size = 512 * 1024 + 1 + rng.randrange(0, 700 * MIB)
        hits.append(("setup%02d.%s" % (i, ext), size, 60 if old else 3, "installers"))
        hits.append(("tiny%02d.%s" % (i, ext), 4096, 60, None))  # below the smallest installer
    for i, ext in enumerate(["crdownload", "part", "partial", "download"] * 4):
        old = i % 2 == 0
        hits.append(("movie%02d.mp4.%s" % (i, ext), rng.randrange(1, 200 * MIB), 30 if old else 2,
                     "partials" if old else None))

    made = t.entries
    target = entries - len(hits) - 3
    while made < target:
        pool = closed if rng.random() < 0.05 else folders
        parent = rng.choice(pool[-300:]) if rng.random() < 0.85 else rng.choice(pool)
        r = rng.random()
        if r < 0.09:
            if depth[parent] >= 12:  # homes are rarely deeper
                parent = rng.choice(shallow)
            hidden = rng.random() < 0.03
            skipped = not hidden and rng.random() < 0.01
            name = (".git%06d" % made if hidden else
                    rng.choice(sorted(SKIPPED - {".build"})) if skipped else "dir%06d" % made)
            path = os.path.join(parent, name)
            if os.path.exists(path):
                continue
            t.mkdir(path)
            depth[path] = depth[parent] + 1
            (closed if t.hidden_or_skipped(path) else folders).append(path)
            if depth[path] <= 3 and path in folders[-1:]:
                shallow.append(path)
        else:
            ext = rng.choice(["txt", "jpg", "png", "pdf", "mp3", "json", "c", "h", "zip", "dat"])
            t.file(os.path.join(parent, "file%06d.%s" % (made, ext)), t.small_size(),
                   rng.randrange(0, 400))
        made = t.entries

    for name, size, age, kind in hits:
        parent = rng.choice(folders)
        t.file(os.path.join(parent, name), size, age)
        if kind:
            t.expected[kind] += 1
        if size >= 100 * MIB:
            t.expected["large"] += 1
    # One in the home itself (the large-files scan looks there without descending and takes
    # the blocks the file holds, so it is not sparse), and a large file inside a hidden folder
    # that nothing should offer.
    t.file(os.path.join(root, "backup.tar"), 200 * MIB, 100, allocate=True)
    t.expected["large"] += 1
    t.file(os.path.join(root, ".cache", "hidden-large.bin"), 500 * MIB, 100)
    partial_folder = os.path.join(root, "Downloads", "unfinished.download")  # a folder-shaped partial
    t.mkdir(partial_folder)
    os.utime(partial_folder, (t.now - 30 * DAY, t.now - 30 * DAY))
    t.expected["partials"] += 1
    info = {"entries": t.entries, "visible": t.visible, "expected": t.expected}
    json.dump(info, open(marker, "w"))
    return info


def best_time(argv):
    best = None
    for _ in range(RUNS + 1):  # the first run warms the cache
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None or elapsed < best else best
    return best


def ovra_best(name, env):
    best, counters = None, {}
    for _ in range(RUNS + 1):
        out = subprocess.run([BENCH, "--benchmark_filter=^%s/" % name, "--benchmark_format=json"],
                             capture_output=True, text=True, env=env, check=True).stdout
        bm = json.loads(out)["benchmarks"][0]
        seconds = bm["real_time"] / 1000.0
        if best is None or seconds < best:
            best, counters = seconds, bm
    return best, counters


THREAD_FOLDERS = 120


def make_wide_home(root, folders=THREAD_FOLDERS):
    """A home of many top-level folders, each with a few subfolders of small files and, in every
    tenth, a large (sparse) file: one walk per folder would start a thread per folder."""
    marker = root + ".json"
    if os.path.exists(marker) and os.path.isdir(root):
        return json.load(open(marker))
    subprocess.run(["rm", "-rf", root], check=True)
    large = 0
    for i in range(folders):
        top = os.path.join(root, "folder%03d" % i)
        for j in range(4):
            sub = os.path.join(top, "sub%d" % j)
            os.makedirs(sub)
            for k in range(25):
                with open(os.path.join(sub, "f%02d.txt" % k), "wb") as f:
                    f.write(b"o" * (k * 37))
        if i % 10 == 0:
            with open(os.path.join(top, "movie.mkv"), "wb") as f:
                f.truncate(150 * MIB)
            large += 1
    os.makedirs(os.path.join(root, "Library"), exist_ok=True)
    info = {"folders": folders, "large": large}
    json.dump(info, open(marker, "w"))
    return info


def peak_threads(argv, env):
    """Runs argv and returns (peak thread count seen in /proc while it ran, its output)."""
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    peak = 0
    status = "/proc/%d/status" % proc.pid
    while proc.poll() is None:
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("Threads:"):
                        peak = max(peak, int(line.split()[1]))
                        break
        except OSError:
            break
        time.sleep(0.0005)
    out = proc.communicate()[0]
    if proc.returncode != 0:
        raise subprocess.CalledProcessError(proc.returncode, argv)
    return peak, out


def threads_main():
    """The large-files scan on a home of THREAD_FOLDERS top-level folders: the most threads its
    process had at once, against the core count."""
    os.makedirs(BASE, exist_ok=True)
    root = os.path.join(BASE, "wide-home-%d" % THREAD_FOLDERS)
    print("generating", root, file=sys.stderr)
    info = make_wide_home(root)
    env = dict(os.environ, OVRA_BENCH_HOME=root)
    cores = os.cpu_count()
    peak, found = 0, 0
    for _ in range(RUNS + 1):
        p, out = peak_threads([BENCH, "--benchmark_filter=^BM_LargeFiles/", "--benchmark_format=json"], env)
        peak = max(peak, p)
        found = int(json.loads(out)["benchmarks"][0]["items"])
    print("Home of %d top-level folders, %d cores: the large-files scan's process had at most %d threads "
          "(%d runs); %d large files found (%d)." % (info["folders"], cores, peak, RUNS + 1, found, info["large"]))
    summary("threads.folders", info["folders"])
    summary("threads.cores", cores)
    summary("threads.peak", peak)
    summary("threads.found", found)
    summary("threads.expected", info["large"])


def main():
    if sys.argv[1:] == ["threads"]:
        return threads_main()
    os.makedirs(BASE, exist_ok=True)
    print("generating", HOME, file=sys.stderr)
    info = make_home(HOME)
    env = dict(os.environ, OVRA_BENCH_HOME=HOME)
    load_before = os.getloadavg()

    listed = subprocess.run(["find", HOME, "-printf", "%s\n"], capture_output=True, text=True,
                            check=True).stdout.count("\n") - 1  # less the root itself
    find_s = best_time(["find", HOME, "-printf", "%s\n"])
    large_s, large = ovra_best("BM_LargeFiles", env)
    deep_s, deep = ovra_best("BM_DeepScan", env)
    load_after = os.getloadavg()

    exp = info["expected"]
    visible = info["visible"]
    find_rate = listed / find_s
    print("Tree: %d entries (%d outside hidden and skipped folders); load average %.1f before, %.1f after."
          % (listed, visible, load_before[0], load_after[0]))
    print()
    print("| walk | best of %d | entries/s | find's rate / Ovra's | found (expected) |" % RUNS)
    print("|---|---|---|---|---|")
    print("| `find -printf '%%s\\n'` | %.3f s | %s | 1.00 | %d entries |"
          % (find_s, "{:,.0f}".format(find_rate), listed))
    for label, seconds, found in (
            ("`LargeFilesScanner`", large_s,
             "%d large (%d)" % (large["items"], min(200, exp["large"]))),
            ("`DeepScanner`", deep_s,
             "%d installers (%d), %d partials (%d)" % (deep["installers"], exp["installers"],
                                                      deep["partials"], exp["partials"]))):
        rate = visible / seconds
        print("| %s | %.3f s | %s | %.2f | %s |" % (label, seconds, "{:,.0f}".format(rate),
                                                     find_rate / rate, found))
    summary("walk.entries", listed)
    summary("walk.find", "%.4f" % find_s)
    summary("walk.large", "%.4f" % large_s)
    summary("walk.deep", "%.4f" % deep_s)
    summary("walk.large.ratio", "%.3f" % (find_rate / (visible / large_s)))
    summary("walk.deep.ratio", "%.3f" % (find_rate / (visible / deep_s)))
    summary("walk.ok", int(large["items"] == min(200, exp["large"]) and deep["installers"] == exp["installers"]
                           and deep["partials"] == exp["partials"]))


if __name__ == "__main__":
    main()
