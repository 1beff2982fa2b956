#!/usr/bin/env bash
# Ovra's full disk benchmark (`ovra --diskbench`) next to fio's sequential direct write and read
# of the same number of bytes with the same 32 MiB requests, on the same folder.
#
#   bench/compare_diskbench.sh [folder]     # default /var/tmp/ovra-diskbench; ROUNDS=5
#
# Ovra picks its test folder from TMPDIR, so the run points TMPDIR at the folder; its history
# goes to a scratch data folder, not the user's. The bytes Ovra wrote (it stops at its budget
# or after 15 s) are read off its test file while it runs, and fio moves exactly as many.
# Rates are MB/s as Ovra counts them: bytes per second / 1,048,576.
# OVRA_DISKBENCH_LIMITS (e.g. "maxBytes=1073741824,maxSeconds=3") passes smaller limits to Ovra
# for a quick look. With OVRA_BENCH_SUMMARY set, the medians are also appended to that file as
# "key value" lines (bench/run_all.sh reads them).
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-/var/tmp/ovra-diskbench}"
rounds="${ROUNDS:-5}"
ovra="${OVRA_BINARY:-build/release/src/app/ovra}"
command -v fio >/dev/null || { echo "fio is missing (scripts/setup installs it)" >&2; exit 1; }
[ -x "$ovra" ] || make bench JOBS="${JOBS:-4}"

mkdir -p "$folder"
scratch="$(mktemp -d)"
fio_file="$folder/ovra-fio-compare.bin"
trap 'rm -rf "$scratch"; rm -f "$fio_file"' EXIT

# Prints "<write MB/s> <read MB/s> <bytes written>".
run_ovra() {
    local out="$scratch/ovra.out" max=0 size f
    XDG_DATA_HOME="$scratch/data" TMPDIR="$folder" QT_QPA_PLATFORM=offscreen \
        "$ovra" --diskbench >"$out" 2>/dev/null &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        for f in "$folder"/ovra-diskbench-*.bin; do
            [ -e "$f" ] || continue
            size=$(stat -c %s "$f" 2>/dev/null || echo 0)
            ((size > max)) && max=$size
        done
        sleep 0.05
    done
    wait "$pid" || { echo "ovra --diskbench failed: $(cat "$out")" >&2; exit 1; }
    sed -n 's/^done read=\([0-9]*\) write=\([0-9]*\) MB\/s$/\2 \1/p' "$out" | tr '\n' ' '
    echo "$max"
}

# Prints the MB/s of one fio job: $1 = write or read, $2 = bytes.
run_fio() {
    fio --name=w --filename="$fio_file" --rw="$1" --bs=32M --direct=1 --size="$2" --ioengine=psync \
        --end_fsync=$([ "$1" = write ] && echo 1 || echo 0) --output-format=json |
        python3 -c "import json,sys; j=json.load(sys.stdin)['jobs'][0]['$1']; print('%.0f' % (j['bw_bytes'] / 1048576))"
}

echo "folder $folder ($(findmnt -n -o FSTYPE,SOURCE -T "$folder")), load average $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "${OVRA_BENCH_SUMMARY:-}" ] || echo "disk.fs $(findmnt -n -o FSTYPE,SOURCE -T "$folder" | tr -s ' ' ' ')" >>"$OVRA_BENCH_SUMMARY"
printf '%-6s %12s %12s %14s %12s %12s %14s\n' round "ovra write" "fio write" "write ratio" "ovra read" "fio read" "read ratio"
rows=()
bytes=0
for ((i = 1; i <= rounds; i++)); do
    # Every other round fio goes first (with the previous round's byte count), so that neither
    # side always meets the disk straight after the other's 10 GiB.
    if ((i % 2 == 0)); then
        fw=$(run_fio write "$bytes")
        fr=$(run_fio read "$bytes")
        rm -f "$fio_file"
    fi
    read -r ow or bytes < <(run_ovra)
    [ -n "${bytes:-}" ] && ((bytes > 0)) || { echo "no Ovra result in round $i" >&2; exit 1; }
    if ((i % 2 == 1)); then
        fw=$(run_fio write "$bytes")
        fr=$(run_fio read "$bytes")
        rm -f "$fio_file"
    fi
    rows+=("$ow $fw $or $fr")
    printf '%-6s %12s %12s %14s %12s %12s %14s   (%s bytes, %s first)\n' "$i" "$ow" "$fw" \
        "$(python3 -c "print('%.2f' % ($ow / $fw))")" "$or" "$fr" "$(python3 -c "print('%.2f' % ($or / $fr))")" \
        "$bytes" "$( ((i % 2)) && echo ovra || echo fio)"
done
printf '%s\n' "${rows[@]}" | python3 -c '
import os, statistics, sys
cols = list(zip(*[map(float, line.split()) for line in sys.stdin if line.strip()]))
m = [statistics.median(c) for c in cols]
print("%-6s %12.0f %12.0f %14.2f %12.0f %12.0f %14.2f" % ("median", m[0], m[1], m[0] / m[1], m[2], m[3], m[2] / m[3]))
if os.environ.get("OVRA_BENCH_SUMMARY"):
    with open(os.environ["OVRA_BENCH_SUMMARY"], "a") as f:
        for key, value in zip(("ovra.write", "fio.write", "ovra.read", "fio.read"), m):
            f.write("disk.%s %.1f\n" % (key, value))
        f.write("disk.rounds %d\ndisk.bytes %s\n" % (len(cols[0]), sys.argv[1]))' "$bytes"
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
