#!/usr/bin/env python3
"""Times the space map's scan (the page model over the app's disk-tree scanner, progress and
result delivered to the GUI thread) against `gdu -n` on the same tree, best of three warm runs,
then runs the chart benchmarks.

  bench/spacemap/compare_spacemap.sh             # installs gdu, builds, then runs this
  SCALE=0.1 bench/spacemap/compare_spacemap.sh   # a tenth of the tree
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import compare_scanners as cs  # noqa: E402  (tree generator and timing helper)

BENCH = os.environ.get("OVRA_SPACEMAP_BENCH", "build/release/bench/spacemap/spacemap_bench")


def ours(env):
    best = None
    for _ in range(cs.RUNS + 1):
        out = subprocess.run([BENCH, "--benchmark_filter=BM_SpaceMapModelScan", "--benchmark_format=json"],
                             capture_output=True, text=True, env=env, check=True).stdout
        seconds = json.loads(out)["benchmarks"][0]["real_time"] / 1000.0
        best = seconds if best is None or seconds < best else best
    return best


def main():
    os.makedirs(cs.BASE, exist_ok=True)
    if not os.path.isdir(cs.TREE):
        print("generating", cs.TREE, file=sys.stderr)
        cs.make_tree(cs.TREE)
    env = dict(os.environ, OVRA_BENCH_TREE=cs.TREE, QT_QPA_PLATFORM="offscreen")
    entries = sum(len(f) + len(d) for _, d, f in os.walk(cs.TREE))
    scan = ours(env)
    gdu = cs.best_time(["gdu", "-n", "-p", cs.TREE])
    print("| task | Ovra space map | gdu -n |")
    print("|---|---|---|")
    print("| scan, %d entries | %.2f s | %.2f s |" % (entries, scan, gdu))
    print()
    subprocess.run([BENCH, "--benchmark_filter=BM_Sunburst|BM_Treemap", "--benchmark_min_time=0.5"], env=env, check=True)


if __name__ == "__main__":
    main()
