#!/usr/bin/env python3
"""Duplicates and similar pictures, Ovra beside the standard tools, in one run.

Generates three sets under ~/ovra-bench (BENCH_DIR), each with its ground truth:
  dupes-20k   20,000 files, about 2.2 GB: 1,950 sets of 2-4 identical files, copies that differ
              from a set only in the middle byte, strangers sharing 400 sizes, hard links
  tree-300k   300,000 entries in about 24,000 folders: mostly small files of shared sizes,
              1,500 sets, hard links and empty files (neither is a duplicate)
  pictures    2,000 generated pictures: 200 families of an original and 7 resized, re-encoded
              or slightly cropped copies, and 400 strangers of the same style
then times every program on a warm cache (one warming run, then RUNS timed runs, median) and
prints wall time, peak RSS, whether the sets equal the ground truth, and for pictures the pair
precision and recall.

  bench/compare_dupes.sh                 # installs jdupes, fdupes, findimagedupes; builds; runs this
  SCALE=0.1 bench/compare_dupes.sh       # a tenth of the file trees, for a quick look
  ONLY=pictures bench/compare_dupes.py   # some sets: ONLY="dupes pictures" (dupes, tree, pictures)
  PICTURES="20 40" bench/compare_dupes.py   # families and strangers of the picture set (200 400)

A comparison tool that is not installed is left out (a line says so). With OVRA_BENCH_SUMMARY
set, the figures are also appended to that file as "key value" lines (bench/run_all.sh reads
them).
"""
import itertools
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

from bench_summary import summary

SCALE = float(os.environ.get("SCALE", "1"))
BASE = os.environ.get("BENCH_DIR", os.path.join(os.path.expanduser("~"), "ovra-bench"))
BUILD = os.environ.get("OVRA_BUILD_DIR", "build/release")
TOOL = os.path.join(BUILD, "bench/dupes/dupes_tool")
DUPLICATES_TOOL = os.path.join(BUILD, "bench/dupes/duplicates_tool")
RUNS = int(os.environ.get("RUNS", "3"))
ONLY = set(os.environ.get("ONLY", "dupes tree pictures").replace(",", " ").split())
PICTURES = os.environ.get("PICTURES", "200 400").split()


def installed(argv):
    return shutil.which(argv[0]) is not None


def writer(root):
    def write(rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path
    return write


def content_maker(seed):
    pool = random.Random(seed).randbytes(16 << 20)

    def content(n, size):
        # Unique per n from the first and last bytes on; the middle comes from a shared pool.
        tag = n.to_bytes(8, "little")
        if size <= 16:
            return (tag * 2)[:size]
        start = (n * 7919) % (len(pool) - size)
        return tag + pool[start:start + size - 16] + tag
    return content


def make_dupes(root, files=int(20000 * SCALE), sets=int(1950 * SCALE)):
    """Sets of 2-4 copies (every tenth with a stranger differing only in its middle byte), a
    hard link to every 25th set's first copy, and strangers sharing 400 sizes."""
    truth = os.path.join(root, ".truth")
    if not os.path.exists(truth):
        shutil.rmtree(root, ignore_errors=True)
        rng = random.Random(42)
        content = content_maker(1)
        write = writer(root)
        sizes = [rng.randrange(16 << 10, 220 << 10) for _ in range(400)]
        made, n, groups = 0, 0, []

        def place():
            nonlocal made
            made += 1
            return "d%03d/s%02d/f%06d.bin" % (made % 300, made % 17, made)

        for g in range(sets):
            size = rng.choice(sizes) if g % 2 else rng.randrange(16 << 10, 420 << 10)
            data = content(n, size)
            n += 1
            group = [write(place(), data) for _ in range(2 + (g % 3 == 0) + (g % 7 == 0))]
            if g % 25 == 0:
                link = os.path.join(root, "links", "l%05d.bin" % g)
                os.makedirs(os.path.dirname(link), exist_ok=True)
                os.link(group[0], link)
            if g % 10 == 0:
                middle = bytearray(data)
                middle[len(middle) // 2] ^= 0xFF
                write(place(), bytes(middle))
            groups.append(group)
        while made < files:
            write(place(), content(n, rng.choice(sizes)))
            n += 1
        save_truth(truth, groups)
    return load_truth(truth)


def make_tree(root, entries=int(300000 * SCALE), sets=int(1500 * SCALE)):
    """A home-like tree: 8% folders, files mostly small (most sizes shared by many files),
    1,500 sets of 2-4 copies, 1% empty files, hard links."""
    truth = os.path.join(root, ".truth")
    if not os.path.exists(truth):
        shutil.rmtree(root, ignore_errors=True)
        rng = random.Random(7)
        content = content_maker(2)
        folders = [root]
        os.makedirs(root)
        made, n, groups, files = 0, 0, [], []

        def folder():
            return rng.choice(folders[-300:]) if rng.random() < 0.9 else rng.choice(folders)

        def size():
            r = rng.random()
            if r < 0.40:
                return rng.randrange(24, 2000)
            if r < 0.85:
                return rng.randrange(2000, 16 << 10)
            if r < 0.99:
                return rng.randrange(16 << 10, 64 << 10)
            return rng.randrange(64 << 10, 600 << 10)

        def write(path, data):
            with open(path, "wb") as f:
                f.write(data)
            return path

        set_every = max(1, int(entries * 0.92) // (sets * 3))
        while made < entries:
            parent = folder()
            r = rng.random()
            if r < 0.08:
                d = os.path.join(parent, "dir%06d" % made)
                os.mkdir(d)
                folders.append(d)
                made += 1
            elif r < 0.09:
                write(os.path.join(parent, "empty%06d" % made), b"")
                made += 1
            elif len(groups) < sets and made % set_every == 0:
                data = content(n, size())
                n += 1
                copies = 2 + (len(groups) % 3 == 0) + (len(groups) % 5 == 0)
                group = []
                for c in range(copies):
                    group.append(write(os.path.join(folder(), "copy%06d-%d" % (made, c)), data))
                    made += 1
                groups.append(group)
            else:
                files.append(write(os.path.join(parent, "file%06d" % made), content(n, size())))
                n += 1
                made += 1
        for i, g in enumerate(groups[::20]):  # a second name for some set members
            os.link(g[0], os.path.join(os.path.dirname(g[-1]), "hardlink%05d" % i))
        for i, f in enumerate(files[::1000]):  # and for some strangers
            os.link(f, f + ".hardlink")
        save_truth(truth, groups)
    return load_truth(truth)


def save_truth(path, groups):
    with open(path, "w") as f:
        for g in groups:
            f.write("\n".join(g) + "\n\n")


def load_truth(path):
    return parse_groups(open(path).read())


def parse_groups(text):
    return [block.split("\n") for block in text.strip().split("\n\n") if block.strip()]


def identities(groups):
    """Sets as sorted tuples of inodes: names of one file count as that file."""
    out = set()
    for g in groups:
        out.add(tuple(sorted(os.stat(p).st_ino for p in g)))
    return out


def run(argv):
    """Wall time, peak RSS (MiB), CPU time (user + system, s) and output of one run. GNU time
    measures the program alone (this script's own memory would count in a forked child before
    it runs the program)."""
    stats = os.path.join(BASE, ".time")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", stats] + argv, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    rss_kib, user, system = open(stats).read().split()[-3:]
    return elapsed, int(rss_kib) / 1024.0, float(user) + float(system), proc.stdout.decode("utf-8", "surrogateescape")


def measure(argv):
    """Median wall time, peak RSS, median CPU time and the last output of RUNS warm runs."""
    run(argv)  # warms the cache
    results = [run(argv) for _ in range(RUNS)]
    return (statistics.median(r[0] for r in results), max(r[1] for r in results),
            statistics.median(r[2] for r in results), results[-1][3])


def load_average():
    return open("/proc/loadavg").read().split()[0]


def file_tree_rows(name, key, root, truth):
    expected = identities(truth)
    rows = []
    empty = os.path.join(BASE, "empty")
    os.makedirs(empty, exist_ok=True)
    _, baseline, _, _ = run([DUPLICATES_TOOL, empty])
    for label, program, argv, parse in [
        ("Ovra", "ovra", [DUPLICATES_TOOL, root], parse_groups),
        ("jdupes -r", "jdupes", ["jdupes", "-r", "-q", root], parse_groups),
        ("fdupes -r -n", "fdupes", ["fdupes", "-r", "-n", "-q", root], parse_groups),
    ]:
        if not installed(argv):
            rows.append("| %s | %s | not installed | | | | |" % (name, label))
            summary("%s.%s.missing" % (key, program), 1)
            continue
        seconds, rss, cpu, out = measure(argv)
        found = identities(parse(out))
        check = "yes" if found == expected else "NO (%d sets, %d of the truth)" % (len(found), len(found & expected))
        extra = " (%.1f above its %.1f MiB on an empty folder)" % (rss - baseline, baseline) if label == "Ovra" else ""
        rows.append("| %s | %s | %.2f s | %.2f s | %.1f MiB%s | %d | %s |" % (
            name, label, seconds, cpu, rss, extra, len(found), check))
        summary("%s.%s.wall" % (key, program), "%.4f" % seconds)
        summary("%s.%s.cpu" % (key, program), "%.4f" % cpu)
        summary("%s.%s.rss" % (key, program), "%.2f" % rss)
        summary("%s.%s.sets" % (key, program), len(found))
        summary("%s.%s.truth" % (key, program), int(found == expected))
    return rows


def picture_rows(root):
    names = sorted(f for f in os.listdir(root) if not f.startswith("."))
    family = {os.path.join(root, f): (f.split("-")[0] if f.startswith("f") else None) for f in names}
    true_pairs = {frozenset(p) for p in itertools.combinations(family, 2)
                  if family[p[0]] is not None and family[p[0]] == family[p[1]]}

    def findimagedupes_groups(text):
        return [line.split() for line in text.splitlines() if line.strip()]

    rows = []
    for label, program, argv, parse in [
        ("Ovra", "ovra", [TOOL, "similar", root], parse_groups),
        ("findimagedupes", "findimagedupes", ["findimagedupes", "-R", "-q", root], findimagedupes_groups),
    ]:
        if not installed(argv):
            rows.append("| %s | not installed | | | | | | |" % label)
            summary("pictures.%s.missing" % program, 1)
            continue
        seconds, rss, _, out = measure(argv)
        groups = parse(out)
        pairs = {frozenset(p) for g in groups for p in itertools.combinations(g, 2)}
        hits = len(pairs & true_pairs)
        precision = hits / len(pairs) if pairs else 1.0
        recall = hits / len(true_pairs)
        strangers = sum(1 for g in groups for p in g if family.get(p) is None)
        mixed = sum(1 for g in groups if len({family.get(p) for p in g}) > 1)
        rows.append("| %s | %.2f s | %.1f MiB | %d | %.3f | %.3f | %d | %d |" % (
            label, seconds, rss, len(groups), precision, recall, mixed, strangers))
        summary("pictures.%s.wall" % program, "%.4f" % seconds)
        summary("pictures.%s.rss" % program, "%.2f" % rss)
        summary("pictures.%s.precision" % program, "%.4f" % precision)
        summary("pictures.%s.recall" % program, "%.4f" % recall)
    return rows


def main():
    os.makedirs(BASE, exist_ok=True)
    print("generating in %s (scale %g)" % (BASE, SCALE), file=sys.stderr)
    print("load average at start: %s, %d timed runs after one warming run, median" % (load_average(), RUNS))
    print()
    if ONLY & {"dupes", "tree"}:
        print("| tree | program | wall | CPU (user+system) | peak RSS | sets | equal to the ground truth |")
        print("|---|---|---|---|---|---|---|")
        if "dupes" in ONLY:
            root = os.path.join(BASE, "dupes-20k" if SCALE == 1 else "dupes-20k-%g" % SCALE)
            truth = make_dupes(root)
            count = sum(len(f) for _, _, f in os.walk(root)) - 1
            summary("dupes.files", count)
            print("\n".join(file_tree_rows("%d files" % count, "dupes", root, truth)))
        if "tree" in ONLY:
            root = os.path.join(BASE, "tree-300k" if SCALE == 1 else "tree-300k-%g" % SCALE)
            truth = make_tree(root)
            count = sum(len(f) + len(d) for _, d, f in os.walk(root)) - 1
            summary("tree.entries", count)
            print("\n".join(file_tree_rows("%d entries" % count, "tree", root, truth)))
        print()
    if "pictures" in ONLY:
        families, strangers = PICTURES
        root = os.path.join(BASE, "pictures-2000" if PICTURES == ["200", "400"] else "pictures-%s-%s" % (families, strangers))
        if not os.path.exists(os.path.join(root, ".complete")):
            shutil.rmtree(root, ignore_errors=True)
            subprocess.run([TOOL, "pictures", root, families, strangers], check=True)
            open(os.path.join(root, ".complete"), "w").close()
        print("| pictures | wall | peak RSS | sets | pair precision | pair recall | mixed sets | strangers grouped |")
        print("|---|---|---|---|---|---|---|---|")
        print("\n".join(picture_rows(root)))
    print()
    print("load average at end: %s" % load_average())


if __name__ == "__main__":
    main()
