#!/usr/bin/env bash
# Installs the comparison tools (bench only: the build never needs them), builds the release
# benchmarks and prints the comparison table of bench/compare_scanners.py.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in jdupes rmlint gdu; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
make bench JOBS="${JOBS:-4}"
exec python3 bench/compare_scanners.py
