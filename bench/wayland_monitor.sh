#!/usr/bin/env bash
# The monitor page at rest on a Wayland desktop, natively and through Xwayland: the real `ovra`
# (--open=monitor, overview tab) in a headless sway of its own with Xwayland, as an unprivileged
# user (nobody) with a fresh home, so the real file system is only ever read.
#
#   bench/wayland_monitor.sh               # both paths, one after the other
#   SECONDS_MEASURED=30 SETTLE=8           # the defaults
#   OVRA_BINARY=build/dev/src/app/ovra     # default: the release build
#
# Wake-ups are the voluntary context switches of every thread of the program over the measured
# stretch (/proc/<pid>/task/*/status), the GUI thread's and the toolkit's Wayland or X event
# threads' given apart. They count what the program asks of the machine and mean the same on a
# busy machine; the CPU share (utime+stime) is given beside them but moves with the machine's
# load and the compositor's own work, so it is comparable only on a quiet machine.
# With OVRA_BENCH_SUMMARY set, the figures are also appended as "key value" lines.
set -euo pipefail
cd "$(dirname "$0")/.."
ovra="$(realpath "${OVRA_BINARY:-build/release/src/app/ovra}")"
settle="${SETTLE:-8}"
measured="${SECONDS_MEASURED:-30}"
[ -x "$ovra" ] || { echo "no $ovra (make bench)" >&2; exit 1; }
command -v sway >/dev/null && command -v Xwayland >/dev/null || { echo "sway and Xwayland are missing" >&2; exit 1; }

# As nobody when run as root, else as the caller.
if [ "$(id -u)" -eq 0 ]; then user=nobody runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups); else user="$(id -un)" runas=(); fi
scratch="$(mktemp -d /var/tmp/ovra-wayland.XXXXXX)" && chmod 755 "$scratch"
home="$scratch/home" run="$scratch/run"
summary() { [ -z "${OVRA_BENCH_SUMMARY:-}" ] || echo "$1 $2" >>"$OVRA_BENCH_SUMMARY"; }
sway_pid=""
app_pid=""
cleanup() {
    for p in "$app_pid" "$sway_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
    for p in "$app_pid" "$sway_pid"; do [ -n "$p" ] && wait "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$home/.config/sway" "$home/.config/Ovra" "$run"
printf '[General]\novra.onboarded=true\n' >"$home/.config/Ovra/Ovra.conf"
cat >"$home/.config/sway/config" <<CFG
output HEADLESS-1 resolution 1440x900 position 0 0
xwayland force
swaynag_command -
swaybg_command -
exec sh -c 'echo "WAYLAND_DISPLAY=\$WAYLAND_DISPLAY DISPLAY=\$DISPLAY" >$run/env.tmp; mv $run/env.tmp $run/env'
CFG
chown -R "$user" "$home" "$run"
chmod 700 "$run"
as_user() { # exec: the caller's $! is the program's own process
    exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 "$@"
}
as_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "${runas[@]}" sway >/dev/null 2>&1 &
sway_pid=$!
for _ in $(seq 100); do [ -s "$run/env" ] && break; sleep 0.1; done
[ -s "$run/env" ] || { echo "sway did not start" >&2; exit 1; }
read -r -a session <"$run/env"

switches() { awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$1/status" 2>/dev/null || echo 0; }
# "<tid> <name> <voluntary switches>" per thread
tasks() { for t in /proc/"$app_pid"/task/*; do echo "${t##*/} $(tr ' ' _ <"$t/comm") $(switches "$t")"; done | sort; }
cpu() { awk '{ s = substr($0, index($0, ")") + 2); split(s, f, " "); print f[12] + f[13] }' "/proc/$app_pid/stat"; }

# $1 label and summary key, $2 the toolkit's platform
measure() {
    as_user "${session[@]}" QT_QPA_PLATFORM="$2" "${runas[@]}" "$ovra" --open=monitor >"$scratch/ovra-$1.log" 2>&1 &
    app_pid=$!
    sleep "$settle"
    kill -0 "$app_pid" 2>/dev/null || { echo "ovra ended early:" >&2; cat "$scratch/ovra-$1.log" >&2; exit 1; }
    local before after c0 c1
    before="$(tasks)"; c0=$(cpu)
    sleep "$measured"
    after="$(tasks)"; c1=$(cpu)
    local line
    line="$(join <(echo "$before") <(echo "$after") | awk -v s="$measured" -v label="$1" -v cpu="$((c1 - c0))" \
        -v hz="$(getconf CLK_TCK)" -v gui_tid="$app_pid" '
        { d = ($5 - $3) / s; total += d
          if ($1 == gui_tid) gui = d; else if ($2 ~ /^Wayland|^QXcb/) events += d }
        END { printf "%-9s %6.1f wake-ups/s (GUI thread %5.1f, event threads %5.1f)  CPU %.2f%% of a core\n",
                     label, total, gui, events, cpu * 100 / hz / s }')"
    echo "$line"
    summary "wayland_$1_wakeups" "$(echo "$line" | awk '{ print $2 }')"
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
}
echo "the monitor page at rest for ${measured} s, in sway 1440x900 (pixman), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
measure native wayland
measure xwayland xcb
