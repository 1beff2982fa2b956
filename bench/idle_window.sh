#!/usr/bin/env bash
# What the main window costs while nobody uses it: CPU share of one core and wake-ups a
# second of the running `ovra`, read from /proc over a quiet stretch.
#
#   bench/idle_window.sh                # 30 s measured after 10 s to settle; SECONDS_MEASURED=60
#
# The app runs as a new user would start it (an empty home, onboarding done so the main window
# shows its monitor), on a private Xvfb display when there is one, else the offscreen platform.
# CPU is utime+stime of every thread (/proc/<pid>/stat); wake-ups are the voluntary context
# switches (the thread slept and was woken) of the GUI thread and of all threads together
# (/proc/<pid>/task/*/status). Targets: under 1% of a core, under 5 wake-ups a second.
set -euo pipefail
cd "$(dirname "$0")/.."
ovra="${OVRA_BINARY:-build/release/src/app/ovra}"
settle="${SETTLE:-10}"
measured="${SECONDS_MEASURED:-30}"
[ -x "$ovra" ] || make bench JOBS="${JOBS:-4}"

home="$(mktemp -d)"
mkdir -p "$home/.config/Ovra" "$home/run"
chmod 700 "$home/run"
printf '[General]\novra.onboarded=true\n' >"$home/.config/Ovra/Ovra.conf"
xvfb_pid=""
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

platform=offscreen
display=""
if command -v Xvfb >/dev/null; then
    exec 3< <(Xvfb -displayfd 1 -screen 0 1440x900x24 -nolisten tcp 2>/dev/null & echo "pid $!")
    read -r _ xvfb_pid <&3
    read -r number <&3 || true
    if [ -n "${number:-}" ]; then platform=xcb; display=":$number"; fi
fi

env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM="$platform" DISPLAY="$display" "$ovra" >/dev/null 2>&1 &
app_pid=$!
sleep "$settle"
kill -0 "$app_pid" || { echo "ovra ended early" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
cpu() { awk '{ s = substr($0, index($0, ")") + 2); split(s, f, " "); print f[12] + f[13] }' "/proc/$app_pid/stat"; }
woken_main() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$app_pid/status"; }
# "<tid> <voluntary switches>" per thread; threads that come and go count only while present.
woken_tasks() {
    for t in /proc/"$app_pid"/task/*; do
        awk -v tid="${t##*/}" '/^voluntary_ctxt_switches/ { print tid, $2 }' "$t/status" 2>/dev/null || true
    done
}
threads() { ls "/proc/$app_pid/task" | wc -l; }

c0=$(cpu); m0=$(woken_main); woken_tasks >"$home/tasks0"; t0=$(date +%s.%N)
sleep "$measured"
c1=$(cpu); m1=$(woken_main); woken_tasks >"$home/tasks1"; t1=$(date +%s.%N)
a=$(awk 'NR == FNR { before[$1] = $2; next } { n += $2 - ($1 in before ? before[$1] : 0) } END { print n + 0 }' \
    "$home/tasks0" "$home/tasks1")

awk -v c="$((c1 - c0))" -v hz="$ticks" -v m="$((m1 - m0))" -v a="$a" -v t0="$t0" -v t1="$t1" \
    -v platform="$platform" -v n="$(threads)" 'BEGIN {
    dt = t1 - t0
    printf "platform %s, %d threads, %.1f s measured\n", platform, n, dt
    printf "CPU: %.2f%% of one core\n", 100 * c / hz / dt
    printf "wake-ups: %.2f/s GUI thread, %.2f/s all threads\n", m / dt, a / dt
}'
