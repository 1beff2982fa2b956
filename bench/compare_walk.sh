#!/usr/bin/env bash
# Builds the release benchmarks and prints the walk comparison of bench/compare_walk.py:
# Ovra's large-files and deep scans against find on a 200,000-entry home-like tree.
set -euo pipefail
cd "$(dirname "$0")/.."
make bench JOBS="${JOBS:-4}"
exec python3 bench/compare_walk.py
