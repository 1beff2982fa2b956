#!/usr/bin/env bash
# Every speed and memory goal of the scanners, the monitor and the disk benchmark in one run,
# each beside its peer (find, jdupes, findimagedupes, fio, top, btop), written to one results file.
#
#   bench/run_all.sh                        # full sizes (about an hour); builds the release programs
#   QUICK=1 bench/run_all.sh                # small sizes: a smoke run of the script (a few minutes)
#   OVRA_BUILD=build/release bench/run_all.sh   # take the programs of an existing release build
#   CASES="deep idle" bench/run_all.sh      # some cases only (threads walk deep dupes pictures idle startup
#                                           # disk morph lateness rest wayland)
#   bench/run_all.sh rest wayland           # the same: cases named as arguments
#
# rest: every page at rest on a home volume a writer changes, the monitor page against its floor
# and its reduce-motion page, a tray panel open, gnome-system-monitor's graphs beside the monitor
# page with the X server's CPU and the damaged area a frame; wayland: the monitor page and a tray
# panel in sway natively and through Xwayland, with the compositor's CPU, beside the same peer.
#   LOAD_WAIT=0 bench/run_all.sh            # start each case at once (default: wait up to 150 s,
#                                           # 0 with QUICK=1, for the load average to fall below 1)
#
# Writes bench/results/<UTC date and time>.md (RESULTS_DIR) and prints it: the machine, the load
# average before and after each case, one table with every goal (measured, the peer's figure,
# the goal, met / not met / machine-limited) and each case's own output.
#
# Every case writes only below one folder made here (mktemp -d below BENCH_TMP, default
# /var/tmp: the disk case needs a disk, not tmpfs), removed at the end, also on failure or
# CTRL-C. Run as root, the cases run as nobody (the real file system is only read); the idle
# cases start the app as nobody themselves (bench/monitor_idle.sh). A peer that is not
# installed is noted in the table, not installed here (bench/compare_dupes.sh and scripts/setup
# install them).
set -euo pipefail
# Paths given relative to where the script was started from.
[ -z "${OVRA_BUILD:-}" ] || OVRA_BUILD="$(realpath "$OVRA_BUILD")"
[ -z "${RESULTS_DIR:-}" ] || RESULTS_DIR="$(realpath -m "$RESULTS_DIR")"
cd "$(dirname "$0")/.."
repo="$PWD"
quick="${QUICK:-0}"
jobs="${JOBS:-3}"
cases="${CASES:-threads walk deep dupes pictures idle startup disk morph lateness rest wayland}"
[ $# -eq 0 ] || cases="$*"
results_dir="${RESULTS_DIR:-$repo/bench/results}"
stamp="$(date -u +%Y-%m-%dT%H-%M-%SZ)"

if [ "$quick" = 1 ]; then
    walk_scale=0.02 levels=60 runs=2 dupes_scale=0.05 pictures="12 24" disk_rounds=1
    disk_limits="maxBytes=1073741824,maxSeconds=3" settle=3 measured=6 dwell=400 later=3 load_warm=5 later_settle=62
    rest_settle=4 rest_measured=4
    load_wait="${LOAD_WAIT:-0}"
else
    walk_scale=1 levels=400 runs=5 dupes_scale=1 pictures="200 400" disk_rounds=5
    disk_limits="" settle=10 measured=60 dwell=1500 later=10 load_warm=60 later_settle=70
    rest_settle=8 rest_measured=12
    load_wait="${LOAD_WAIT:-150}"
fi

scratch="$(mktemp -d "${BENCH_TMP:-/var/tmp}/ovra-bench-all.XXXXXX")"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'echo "interrupted" >&2; exit 130' INT
trap 'exit 143' TERM
chmod 755 "$scratch"
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/trees" "$scratch/disk" "$scratch/out"
summary="$scratch/summary"
: >"$summary"
chmod 666 "$summary"

# Runs a command with only the scratch folder to write to: as nobody when run as root. Leading
# NAME=value arguments go to its environment (env -i: nothing else of this shell's).
runas=()
if [ "$(id -u)" -eq 0 ]; then
    runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody "$scratch/home" "$scratch/tmp" "$scratch/trees" "$scratch/disk"
fi
as_user() {
    "${runas[@]}" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$scratch/home" TMPDIR="$scratch/tmp" \
        LANG=C.UTF-8 PYTHONDONTWRITEBYTECODE=1 BENCH_DIR="$scratch/trees" OVRA_BENCH_SUMMARY="$summary" "$@"
}

# The release programs.
if [ -n "${OVRA_BUILD:-}" ]; then
    build="$OVRA_BUILD"
else
    echo "building the release programs (-j $jobs)" >&2
    cmake --preset release -DOVRA_BUILD_BENCH=ON >/dev/null
    nice cmake --build build/release -j "$jobs" --target ovra fs_scanners_bench dupes_tool duplicates_tool \
        reduce_motion_portal morph_floor >&2
    build="$repo/build/release"
fi
ovra="$build/src/app/ovra"
scanners="$build/bench/fs_scanners_bench"
# The scanners' programs only for the cases that run them.
programs=("$ovra")
for c in threads walk deep dupes pictures; do
    [[ " $cases " != *" $c "* ]] || { programs+=("$scanners" "$build/bench/dupes/dupes_tool" "$build/bench/dupes/duplicates_tool"); break; }
done
for program in "${programs[@]}"; do
    [ -x "$program" ] || { echo "missing $program (a release build with -DOVRA_BUILD_BENCH=ON)" >&2; exit 1; }
done
build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"

load1() { cut -d' ' -f1 /proc/loadavg; }
fact() { echo "fact.$1 $2" >>"$summary"; }

# The load average trails the work that raised it by about a minute: a case that follows a busy
# one (or other work that just ended) waits, up to load_wait seconds, for it to fall below 1,
# so that its figure is not marked as taken under load for what came before it.
await_quiet() {
    local waited=0
    while awk '{ exit !($1 >= 1) }' /proc/loadavg && [ "$waited" -lt "$load_wait" ]; do
        sleep 5
        waited=$((waited + 5))
    done
    [ "$waited" -eq 0 ] || echo "(waited $waited s for the load average to fall: $(load1))" >&2
}

# Runs one case: $1 its name, $2 a title, then the command. Its output is shown and kept.
run_case() {
    local name="$1" title="$2" before after rc
    shift 2
    await_quiet
    before="$(load1)"
    echo >&2
    echo "== $title ($(date -u +%H:%M:%S) UTC, load average $before)" >&2
    set +e
    "$@" 2>"$scratch/out/$name.err" | tee "$scratch/out/$name.txt"
    rc=${PIPESTATUS[0]}
    set -e
    after="$(load1)"
    echo "load.$name $before $after" >>"$summary"
    if [ "$rc" -ne 0 ]; then
        echo "status.$name failed ($rc): $(tail -n 3 "$scratch/out/$name.err" | tr '\n' ' ')" >>"$summary"
        echo "case $name failed ($rc):" >&2
        tail -n 20 "$scratch/out/$name.err" >&2
    else
        echo "status.$name ok" >>"$summary"
    fi
}
# Marks a case as not run: $1 its name, $2 why.
skip_case() { echo "status.$1 skipped: $2" >>"$summary"; echo "== $1 skipped: $2" >&2; }
wanted() { [[ " $cases " == *" $1 "* ]]; }
have() { command -v "$1" >/dev/null; }
# A case that draws on a virtual display: skipped where Xvfb is not installed.
display_case() {
    if have Xvfb; then run_case "$@"; else skip_case "$1" "Xvfb is not installed"; fi
}

# The machine.
fact cores "$(nproc)"
fact cpu "$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)"
fact memory "$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
fact kernel "$(uname -sr)"
fact system "$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-}")"
fact virtualization "$(systemd-detect-virt 2>/dev/null || echo unknown)"
disk_source="$(findmnt -n -o SOURCE -T "$scratch")"
fact disk "$scratch on $(findmnt -n -o SOURCE,FSTYPE,OPTIONS -T "$scratch" | tr -s ' ' ' ')"
fact disk_device "$(lsblk -dn -o NAME,MODEL,SIZE,ROTA "$disk_source" 2>/dev/null | tr -s ' ' ' ' | sed 's/ 0$/ (not rotational)/; s/ 1$/ (reported rotational)/')"
fact commit "$(git rev-parse --short HEAD 2>/dev/null)$(git diff --quiet HEAD 2>/dev/null || echo ' (with uncommitted changes)')"
fact build "$build ($build_type)"
fact quick "$quick"
fact load_start "$(cut -d' ' -f1-3 /proc/loadavg)"
for peer in find jdupes fdupes findimagedupes fio top btop Xvfb; do
    if have "$peer"; then
        case "$peer" in
        find) version="$(find --version | head -n 1)" ;;
        jdupes) version="$(jdupes -v 2>/dev/null | head -n 1)" ;;
        fdupes) version="$(fdupes -v 2>/dev/null | head -n 1)" ;;
        fio) version="$(fio --version)" ;;
        top) version="$(top -v 2>/dev/null | head -n 1)" ;;
        btop) version="$(btop --version 2>/dev/null | head -n 1)" ;;
        *) version="installed" ;;
        esac
        echo "peer.$peer ${version:-installed}" >>"$summary"
    else
        echo "peer.$peer missing" >>"$summary"
    fi
done
echo "machine: $(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg), scratch $scratch" >&2

if wanted threads; then
    run_case threads "large-files scan: threads on a home of 120 folders" \
        as_user RUNS="$runs" OVRA_BENCH_BINARY="$scanners" python3 bench/compare_walk.py threads
fi
if wanted walk; then
    run_case walk "large-files and deep scans against find, home-like tree" \
        as_user SCALE="$walk_scale" RUNS="$runs" OVRA_BENCH_BINARY="$scanners" python3 bench/compare_walk.py
fi
if wanted deep; then
    run_case deep "walks against find, deep tree and wide tree" \
        as_user LEVELS="$levels" RUNS="$runs" OVRA_BENCH_BINARY="$scanners" python3 bench/compare_deep.py
fi
for part in dupes pictures; do
    wanted "$part" || continue
    if [ ! -x /usr/bin/time ]; then
        skip_case "$part" "GNU time (/usr/bin/time) is not installed"
        continue
    fi
    run_case "$part" "$( [ "$part" = dupes ] && echo "duplicates against jdupes" || echo "similar pictures against findimagedupes")" \
        as_user ONLY="$part" SCALE="$dupes_scale" RUNS="$runs" PICTURES="$pictures" OVRA_BUILD_DIR="$build" \
        python3 bench/compare_dupes.py
done
if wanted idle; then
    display_case idle "the app at rest: monitor page, home, tray only, memory, top" \
        env OVRA_BINARY="$ovra" CASES="home monitor tray memory top" SETTLE="$settle" \
        SECONDS_MEASURED="$measured" TOUR_DWELL="$dwell" LATER="$later" OVRA_BENCH_SUMMARY="$summary" \
        bash bench/monitor_idle.sh
fi
if wanted startup; then
    display_case startup "start-up: exec to the first painted frame, fresh and warm" \
        env OVRA_BINARY="$ovra" RUNS="$runs" BENCH_TMP="$scratch/tmp" OVRA_BENCH_SUMMARY="$summary" \
        python3 bench/startup.py
fi
# The monitor page at rest with its charts' morph beside btop, top and the toolkit's own chart
# frames (bench/morphfloor), in the app's first minute (the history filling: every chart morphs
# on every frame) and after it, and with reduce motion on (bench/portal's settings portal on a
# private bus says animations are off), at rest and beside 4 busy loops.
if wanted morph; then
    display_case morph "the monitor page at rest: charts morphing, the toolkit's frames, reduce motion on (also under load), btop, top" \
        env OVRA_BINARY="$ovra" PORTAL_BINARY="$build/bench/portal/reduce_motion_portal" \
        FLOOR_BINARY="$build/bench/morphfloor/morph_floor" \
        CASES="morph morph_later floor monitor_reduced monitor_reduced_load btop top" SETTLE="$settle" SECONDS_MEASURED="$measured" \
        LATER_SETTLE="$later_settle" OVRA_BENCH_SUMMARY="$summary" bash bench/monitor_idle.sh
fi
# Every page at rest on a home whose volume a writer changes, with the monitor page's goal beside
# it in the same minutes (its reduce-motion page, the toolkit's floor), an open tray panel, and
# gnome-system-monitor's graphs at the monitor page's size: the X server's CPU and what each frame
# damages beside each.
if wanted rest; then
    display_case rest "every page at rest on a written home volume; a tray panel open; the X server's share and the damage beside gnome-system-monitor" \
        env OVRA_BINARY="$ovra" PORTAL_BINARY="$build/bench/portal/reduce_motion_portal" \
        FLOOR_BINARY="$build/bench/morphfloor/morph_floor" CASES="rest panel gsm" \
        REST_SETTLE="$rest_settle" REST_MEASURED="$rest_measured" SETTLE="$rest_settle" SECONDS_MEASURED="$rest_measured" \
        OVRA_BENCH_SUMMARY="$summary" bash bench/monitor_idle.sh
fi
# The monitor page on a Wayland desktop (sway, software rendering) natively and through Xwayland,
# the compositor's CPU beside the app's, then with a tray panel open, beside gnome-system-monitor.
if wanted wayland; then
    if have sway && have Xwayland; then
        run_case wayland "the monitor page and a tray panel in sway, natively and through Xwayland; the compositor's share" \
            bash -c 'env OVRA_BINARY="$1" SETTLE="$2" SECONDS_MEASURED="$3" PEER=1 OVRA_BENCH_SUMMARY="$4" bash bench/wayland_monitor.sh &&
                     env OVRA_BINARY="$1" SETTLE="$2" SECONDS_MEASURED="$3" PANEL=1 DAMAGE_SECONDS=0 OVRA_BENCH_SUMMARY="$4.panel" bash bench/wayland_monitor.sh &&
                     sed "s/^wayland_/wayland_panel_/" "$4.panel" >>"$4"' \
            sh "$ovra" "$rest_settle" "$rest_measured" "$summary"
    else
        skip_case wayland "sway or Xwayland is not installed"
    fi
fi
# Each page's worst lateness of the GUI thread, at rest and under a load of 4 busy loops.
if wanted lateness; then
    display_case lateness "each page's worst lateness, at rest and under a load of 4" \
        env OVRA_BINARY="$ovra" CASES="lateness" TOUR_DWELL="$dwell" LOAD_WARM="$load_warm" \
        OVRA_BENCH_SUMMARY="$summary" bash bench/monitor_idle.sh
fi
if wanted disk; then
    if ! have fio; then
        skip_case disk "fio is not installed"
    else
        run_case disk "disk benchmark against fio" \
            as_user ROUNDS="$disk_rounds" OVRA_BINARY="$ovra" OVRA_DISKBENCH_LIMITS="$disk_limits" \
            bash bench/compare_diskbench.sh "$scratch/disk"
    fi
fi
fact load_end "$(cut -d' ' -f1-3 /proc/loadavg)"

mkdir -p "$results_dir"
results="$results_dir/$stamp.md"
python3 bench/run_all_report.py "$summary" "$scratch/out" "$cases" >"$results"
echo >&2
cat "$results"
echo >&2
echo "written to $results" >&2
