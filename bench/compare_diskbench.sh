#!/usr/bin/env bash
# Ovra's full disk benchmark (`ovra --diskbench`) next to fio's sequential direct write and read
# of the same number of bytes with the same 32 MiB requests, on the same folder. Like Ovra, fio
# reads its file straight after the write's flush: both jobs run in one fio process, the read
# job waiting for the write job (`--stonewall`); a second fio process would start reading about
# 2 s later, after the virtual disk has settled from the write.
#
#   bench/compare_diskbench.sh [folder]     # default /var/tmp/ovra-diskbench; ROUNDS=5
#
# Ovra picks its test folder from TMPDIR, so the run points TMPDIR at the folder; its history
# goes to a scratch data folder, not the user's. The bytes Ovra wrote (it stops at its budget
# or after 15 s) are read off its test file while it runs, and fio moves exactly as many.
# Rates are MB/s as Ovra counts them: bytes per second / 1,048,576. Each row also gives the mean
# size of the read requests the disk saw during each program's run (from the device's stat
# counters, so other readers on the disk blur it): the same 32 MiB call becomes 1 MiB requests
# or 2-4 MiB ones depending on how much of the program's buffer is physically contiguous, and on
# a virtual disk that alone moves the read rate by a factor of two.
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

# Prints "<write MB/s> <read MB/s>" of fio's write job and of its read job straight after: $1 = bytes.
run_fio() {
    fio --filename="$fio_file" --bs=32M --direct=1 --size="$1" --ioengine=psync --output-format=json \
        --name=write --rw=write --end_fsync=1 --name=read --stonewall --rw=read |
        python3 -c "import json,sys; j=json.load(sys.stdin)['jobs']; print('%.0f %.0f' % (j[0]['write']['bw_bytes'] / 1048576, j[1]['read']['bw_bytes'] / 1048576))"
}

# The folder's block device counters (/sys/class/block/<dev>/stat), empty when not found.
stat_file=""
source_dev="$(findmnt -n -o SOURCE -T "$folder" | head -n1)"
if [ -b "$source_dev" ]; then
    dev_name="$(basename "$(readlink -f "$source_dev")")"
    [ -r "/sys/class/block/$dev_name/stat" ] && stat_file="/sys/class/block/$dev_name/stat"
fi
disk_stat() { [ -n "$stat_file" ] && cat "$stat_file" || echo; }
# Mean read request in KiB between two stat snapshots ("-" without counters or reads).
read_request_kib() {
    python3 -c '
import sys
a, b = (list(map(int, x.split())) for x in sys.argv[1:3])
n = b[0] - a[0] if a and b else 0
print("%.0f" % ((b[2] - a[2]) / 2 / n) if n > 0 else "-")' "$1" "$2"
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
        before=$(disk_stat)
        read -r fw fr < <(run_fio "$bytes")
        fio_kib=$(read_request_kib "$before" "$(disk_stat)")
        rm -f "$fio_file"
    fi
    before=$(disk_stat)
    read -r ow or bytes < <(run_ovra)
    ovra_kib=$(read_request_kib "$before" "$(disk_stat)")
    [ -n "${bytes:-}" ] && ((bytes > 0)) || { echo "no Ovra result in round $i" >&2; exit 1; }
    if ((i % 2 == 1)); then
        before=$(disk_stat)
        read -r fw fr < <(run_fio "$bytes")
        fio_kib=$(read_request_kib "$before" "$(disk_stat)")
        rm -f "$fio_file"
    fi
    rows+=("$ow $fw $or $fr")
    printf '%-6s %12s %12s %14s %12s %12s %14s   (%s bytes, %s first, read requests %s / %s KiB)\n' "$i" "$ow" "$fw" \
        "$(python3 -c "print('%.2f' % ($ow / $fw))")" "$or" "$fr" "$(python3 -c "print('%.2f' % ($or / $fr))")" \
        "$bytes" "$( ((i % 2)) && echo ovra || echo fio)" "$ovra_kib" "$fio_kib"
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
