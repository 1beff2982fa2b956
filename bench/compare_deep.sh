#!/usr/bin/env bash
# Builds the release benchmarks and prints the deep-tree comparison of bench/compare_deep.py:
# the large-files, deep and duplicates walks on a 400-level tree and a wide one, against find.
set -euo pipefail
cd "$(dirname "$0")/.."
make bench JOBS="${JOBS:-4}"
exec python3 bench/compare_deep.py
