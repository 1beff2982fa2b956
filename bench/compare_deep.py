#!/usr/bin/env python3
"""Times the large-files, deep and duplicates walks on a tree 400 folders deep against the same
folders and files laid out wide (every folder one level below Documents), each against
`find <tree> -printf '%s\\n'` on the same tree (warm cache, best of five after one warming run;
find's best of such runs before and after the walks), and prints a Markdown table. A walk whose
cost grows with the depth shows as a larger ratio to find on the deep tree than on the wide one.

  bench/compare_deep.sh             # builds the release benchmarks, then runs this
  LEVELS=100 bench/compare_deep.sh  # a shallower deep tree, for a quick look

RUNS sets the timed runs (5); with OVRA_BENCH_SUMMARY set, the figures are also appended to
that file as "key value" lines (bench/run_all.sh reads them).

Every level holds small files, one pair of identical files, and every tenth level a large
(sparse) file, an old installer and an old interrupted download, so that every walk runs the
safety check at every depth.
"""
import json
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_walk  # noqa: E402  (best_time, ovra_best, RUNS)

LEVELS = int(os.environ.get("LEVELS", "400"))
BASE = compare_walk.BASE
DAY = 86400
MIB = 1 << 20


def fill(folder, level, rng, now, expected):
    for i in range(20):
        with open(os.path.join(folder, "note%02d.txt" % i), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 2048))))
    twin = ("level %d " % level).encode() * 700
    for name in ("photo.jpg", "photo copy.jpg"):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(twin)
    expected["sets"] += 1
    if level % 10 == 0:
        old = now - 60 * DAY
        for name, size in (("movie.mkv", 150 * MIB), ("setup.deb", 2 * MIB), ("film.mp4.part", 3 * MIB)):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.truncate(size)  # sparse: the walks read sizes, not contents
            os.utime(path, (old, old))
        expected["large"] += 1
        expected["installers"] += 1
        expected["partials"] += 1


def make_tree(name, deep):
    root = os.path.join(BASE, "%s-%d" % (name, LEVELS))
    marker = root + ".json"
    if os.path.exists(marker) and os.path.isdir(root):
        return root, json.load(open(marker))
    subprocess.run(["rm", "-rf", root], check=True)
    rng = random.Random(400)
    now = time.time()
    expected = {"large": 0, "installers": 0, "partials": 0, "sets": 0}
    folder = os.path.join(root, "Documents")
    os.makedirs(folder)
    for level in range(LEVELS):
        path = os.path.join(folder, "d%03d" % level) if deep else os.path.join(root, "Documents", "w%03d" % level)
        os.mkdir(path)
        fill(path, level, rng, now, expected)
        if deep:
            folder = path
    json.dump(expected, open(marker, "w"))
    return root, expected


def main():
    os.makedirs(BASE, exist_ok=True)
    rows = []
    load_before = os.getloadavg()
    for name, deep in (("deep-tree", True), ("wide-tree", False)):
        print("generating", name, file=sys.stderr)
        root, exp = make_tree(name, deep)
        env = dict(os.environ, OVRA_BENCH_HOME=root, OVRA_BENCH_DUPES=root)
        find_s = compare_walk.best_time(["find", root, "-printf", "%s\n"])
        large_s, large = compare_walk.ovra_best("BM_LargeFiles", env)
        deep_s, deep_found = compare_walk.ovra_best("BM_DeepScan", env)
        dupes_s, dupes = compare_walk.ovra_best("BM_Duplicates", env)
        # find takes a few hundredths of a second here, where a moment of other work on the
        # machine shows: its best of the runs before and after the walks.
        find_s = min(find_s, compare_walk.best_time(["find", root, "-printf", "%s\n"]))
        compare_walk.summary("deep.%s.find" % name, "%.4f" % find_s)
        for walk, seconds, ok in (
                ("large", large_s, large["items"] == exp["large"]),
                ("deep", deep_s, deep_found["installers"] == exp["installers"]
                 and deep_found["partials"] == exp["partials"]),
                ("dupes", dupes_s, dupes["sets"] >= exp["sets"])):
            compare_walk.summary("deep.%s.%s" % (name, walk), "%.4f" % seconds)
            compare_walk.summary("deep.%s.%s.ratio" % (name, walk), "%.3f" % (seconds / find_s))
            compare_walk.summary("deep.%s.%s.ok" % (name, walk), int(ok))
        rows.append((name, find_s, [
            ("`LargeFilesScanner`", large_s, "%d large (%d)" % (large["items"], exp["large"])),
            ("`DeepScanner`", deep_s, "%d installers (%d), %d partials (%d)" % (
                deep_found["installers"], exp["installers"], deep_found["partials"], exp["partials"])),
            ("`DuplicatesScanner`", dupes_s, "%d sets (%d)" % (dupes["sets"], exp["sets"])),
        ]))
    load_after = os.getloadavg()
    compare_walk.summary("deep.levels", LEVELS)
    print("Trees: %d levels deep, and the same folders one level deep; load average %.1f before, %.1f after."
          % (LEVELS, load_before[0], load_after[0]))
    print()
    print("| tree | walk | best of %d | / find on the same tree | found (expected) |" % compare_walk.RUNS)
    print("|---|---|---|---|---|")
    for name, find_s, walks in rows:
        print("| %s | `find -printf '%%s\\n'` | %.3f s | 1.00 | |" % (name, find_s))
        for label, seconds, found in walks:
            print("| %s | %s | %.3f s | %.2f | %s |" % (name, label, seconds, seconds / find_s, found))


if __name__ == "__main__":
    main()
