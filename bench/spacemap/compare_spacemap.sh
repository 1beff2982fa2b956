#!/usr/bin/env bash
# Installs gdu (bench only: the build never needs it), builds the release benchmarks and runs
# bench/spacemap/compare_spacemap.py: the space map's scan against `gdu -n` on the 300,000-entry
# tree, then the chart benchmarks.
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v gdu >/dev/null; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends gdu
fi
cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "${JOBS:-4}" --target spacemap_bench
exec python3 bench/spacemap/compare_spacemap.py
