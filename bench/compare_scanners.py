#!/usr/bin/env python3
"""Generates the benchmark trees, times Ovra's duplicates and disk tree scanners against the
standard tools on them (warm cache, best of three) and prints a Markdown table.

  bench/compare_scanners.sh            # installs jdupes, rmlint and gdu, builds, then runs this
  SCALE=0.1 bench/compare_scanners.sh  # a tenth of the trees, for a quick look
"""
import json
import os
import random
import shutil
import subprocess
import sys
import time

SCALE = float(os.environ.get("SCALE", "1"))
BASE = os.environ.get("BENCH_DIR", os.path.join(os.path.expanduser("~"), "ovra-bench"))
BENCH = os.environ.get("OVRA_BENCH_BINARY", "build/release/bench/fs_scanners_bench")
DUPES = os.path.join(BASE, "dupes")
TREE = os.path.join(BASE, "tree")
RUNS = 3


def make_dupes(root, files=int(20000 * SCALE), groups=int(2000 * SCALE)):
    """About 2 GB: sets of 2-3 identical files, many equal-size strangers, and copies that
    differ from a set only in the middle (same head, tail and size)."""
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(42)
    pool = os.urandom(8 << 20)
    sizes = [rng.randrange(16 << 10, 200 << 10) for _ in range(400)]  # shared sizes
    made = 0

    def content(n, size):
        start = (n * 7919) % (len(pool) - size - 32)
        return n.to_bytes(16, "little") + pool[start:start + size - 32] + n.to_bytes(16, "little")

    def write(data):
        nonlocal made
        d = os.path.join(root, "d%03d" % (made % 300), "s%02d" % (made % 17))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%06d.bin" % made), "wb") as f:
            f.write(data)
        made += 1

    n = 0
    for g in range(groups):
        size = rng.choice(sizes) if g % 2 else rng.randrange(16 << 10, 400 << 10)
        data = content(n, size)
        n += 1
        for _ in range(2 + (g % 5 == 0)):
            write(data)
        if g % 10 == 0:  # differs only in the middle
            middle = bytearray(data)
            middle[len(middle) // 2] ^= 0xFF
            write(bytes(middle))
    while made < files:
        write(content(n, rng.choice(sizes)))
        n += 1
    open(marker, "w").close()


def make_tree(root, entries=int(300000 * SCALE)):
    marker = os.path.join(root, ".complete")
    if os.path.exists(marker):
        return
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(7)
    made = 0
    folders = [root]
    os.makedirs(root)
    while made < entries:
        parent = rng.choice(folders[-200:]) if rng.random() < 0.9 else rng.choice(folders)
        if rng.random() < 0.08:
            d = os.path.join(parent, "dir%06d" % made)
            os.mkdir(d)
            folders.append(d)
        else:
            with open(os.path.join(parent, "file%06d" % made), "wb") as f:
                f.write(b"x" * rng.choice([0, 100, 3000, 9000, 70000]))
        made += 1
    # A few hard links: counted once by du and by Ovra.
    for i in range(0, len(folders), 500):
        src = os.path.join(root, "hard-source-%d" % i)
        with open(src, "wb") as f:
            f.write(b"h" * 50000)
        os.link(src, os.path.join(folders[i], "hard-link-%d" % i))
    open(marker, "w").close()


def best_time(argv, env=None):
    best = None
    for _ in range(RUNS + 1):  # the first run warms the cache
        start = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, env=env)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None or elapsed < best else best
    return best


def ovra_time(bench_filter, env):
    best = None
    for _ in range(RUNS + 1):
        out = subprocess.run([BENCH, "--benchmark_filter=" + bench_filter, "--benchmark_format=json"],
                             capture_output=True, text=True, env=env, check=True).stdout
        seconds = json.loads(out)["benchmarks"][0]["real_time"] / 1000.0
        best = seconds if best is None or seconds < best else best
    return best


def groups_of(text):
    return {frozenset(block.split("\n")) for block in text.strip().split("\n\n") if block.strip()}


def main():
    os.makedirs(BASE, exist_ok=True)
    print("generating trees in", BASE, file=sys.stderr)
    make_dupes(DUPES)
    make_tree(TREE)
    env = dict(os.environ, OVRA_BENCH_DUPES=DUPES, OVRA_BENCH_TREE=TREE, OVRA_BENCH_DUMP=BASE)

    rows = []
    ovra_dupes = ovra_time("BM_Duplicates", env)
    jdupes = best_time(["jdupes", "-r", "-q", DUPES])
    rmlint = best_time(["rmlint", "-o", "summary:/dev/null", DUPES])
    ours = groups_of(open(os.path.join(BASE, "ovra-dupes.txt")).read())
    theirs = groups_of(subprocess.run(["jdupes", "-r", "-q", DUPES], capture_output=True, text=True).stdout)
    rows.append(("duplicates, %d files" % sum(len(f) for _, _, f in os.walk(DUPES)),
                 ovra_dupes, "jdupes -r %.2f s, rmlint %.2f s" % (jdupes, rmlint),
                 "same %d sets as jdupes: %s" % (len(ours), "yes" if ours == theirs else "NO (%d)" % len(theirs))))

    ovra_tree = ovra_time("BM_DiskTree", env)
    du = best_time(["du", "-s", TREE])
    gdu = best_time(["gdu", "-n", "-p", TREE])
    du_bytes = subprocess.run(["du", "-s", "-B1", TREE], capture_output=True, text=True).stdout.split()[0]
    ovra_bytes = open(os.path.join(BASE, "ovra-tree.txt")).read().strip()
    entries = sum(len(f) + len(d) for _, d, f in os.walk(TREE))
    rows.append(("disk tree, %d entries" % entries, ovra_tree, "du -s %.2f s, gdu -n %.2f s" % (du, gdu),
                 "root %s B, du -s -B1 %s B: %s" % (ovra_bytes, du_bytes, "equal" if ovra_bytes == du_bytes else "DIFFERENT")))

    print("| task | Ovra | standard tools | check |")
    print("|---|---|---|---|")
    for name, ours_s, tools, check in rows:
        print("| %s | %.2f s | %s | %s |" % (name, ours_s, tools, check))

    out = subprocess.run([BENCH, "--benchmark_filter=BM_SimilarImages"], capture_output=True, text=True, env=env)
    print()
    print("```")
    print(out.stdout.strip())
    print("```")


if __name__ == "__main__":
    main()
