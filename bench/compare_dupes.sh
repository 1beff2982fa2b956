#!/usr/bin/env bash
# Installs the comparison tools (bench only: the build never needs them), builds the release
# dupes_tool and prints the comparison tables of bench/compare_dupes.py.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=()
for tool in jdupes fdupes findimagedupes; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -x /usr/bin/time ] || missing+=(time)
if ((${#missing[@]})); then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
cmake --build build/release -j "${JOBS:-4}" --target dupes_tool duplicates_tool
exec python3 bench/compare_dupes.py "$@"
