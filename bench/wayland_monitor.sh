#!/usr/bin/env bash
# The monitor page at rest on a Wayland desktop, natively and through Xwayland: the real `ovra`
# (--open=monitor, overview tab) in a headless sway of its own with Xwayland, as an unprivileged
# user (nobody) with a fresh home, so the real file system is only ever read.
#
#   bench/wayland_monitor.sh               # both paths, one after the other
#   SECONDS_MEASURED=30 SETTLE=8           # the defaults
#   OVRA_BINARY=build/dev/src/app/ovra     # default: the release build
#   PANEL=1                                # with the tray's first panel open (the status items on a
#                                          # private session bus, OVRA_TRAY=sni; the panel opened as a
#                                          # bar's click opens it, by the item's Activate call)
#   PEER=1                                 # also gnome-system-monitor's resources tab (its graphs),
#                                          # natively and through Xwayland, in the same tiled window
#                                          # (installed with apt when run as root and missing)
#   DAMAGE_SECONDS=5                       # then each native program again with its protocol log
#                                          # (WAYLAND_DEBUG=client): commits with new pixels a second,
#                                          # damaged area a frame, buffer handed over (0: not done)
#
# Wake-ups are the voluntary context switches of every thread of the program over the measured
# stretch (/proc/<pid>/task/*/status), the GUI thread's and the toolkit's Wayland or X event
# threads' given apart. They count what the program asks of the machine and mean the same on a
# busy machine; the CPU share (utime+stime) is given beside them but moves with the machine's
# load and the compositor's own work, so it is comparable only on a quiet machine. Beside the
# program's CPU, the compositor's (sway, software rendering with pixman) and, through Xwayland,
# the X server's over the same stretch: what the program's frames cost the desktop.
# With OVRA_BENCH_SUMMARY set, the figures are also appended as "key value" lines.
set -euo pipefail
cd "$(dirname "$0")/.."
ovra="$(realpath "${OVRA_BINARY:-build/release/src/app/ovra}")"
settle="${SETTLE:-8}"
measured="${SECONDS_MEASURED:-30}"
panel="${PANEL:-0}"
peer="${PEER:-0}"
damage_seconds="${DAMAGE_SECONDS:-5}"
[ -x "$ovra" ] || { echo "no $ovra (make bench)" >&2; exit 1; }
command -v sway >/dev/null && command -v Xwayland >/dev/null || { echo "sway and Xwayland are missing" >&2; exit 1; }

# As nobody when run as root, else as the caller.
if [ "$(id -u)" -eq 0 ]; then user=nobody runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups); else user="$(id -un)" runas=(); fi
scratch="$(mktemp -d /var/tmp/ovra-wayland.XXXXXX)" && chmod 755 "$scratch"
home="$scratch/home" run="$scratch/run"
summary() { [ -z "${OVRA_BENCH_SUMMARY:-}" ] || echo "$1 $2" >>"$OVRA_BENCH_SUMMARY"; }
sway_pid=""
app_pid=""
bus_pid=""
cleanup() {
    for p in "$app_pid" "$bus_pid" "$sway_pid"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done
    for p in "$app_pid" "$bus_pid" "$sway_pid"; do [ -n "$p" ] && wait "$p" 2>/dev/null || true; done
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
# A private session bus for the status items (PANEL=1).
bus=()
if [ "$panel" = 1 ]; then
    as_user "${runas[@]}" dbus-daemon --session --nofork --address="unix:path=$run/bus" >/dev/null 2>&1 &
    bus_pid=$!
    for _ in $(seq 50); do [ -S "$run/bus" ] && break; sleep 0.1; done
    bus=(DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus" OVRA_TRAY=sni)
fi
if [ "$peer" = 1 ] && ! command -v gnome-system-monitor >/dev/null && [ "$(id -u)" -eq 0 ]; then
    echo "installing gnome-system-monitor, the peer of the monitor page's graphs" >&2
    { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnome-system-monitor ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnome-system-monitor; }; } \
        >/dev/null 2>&1 || true
fi

switches() { awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$1/status" 2>/dev/null || echo 0; }
# "<tid> <name> <voluntary switches>" per thread
tasks() { for t in /proc/"$app_pid"/task/*; do echo "${t##*/} $(tr ' ' _ <"$t/comm") $(switches "$t")"; done | sort; }
cpu() { awk '{ s = substr($0, index($0, ")") + 2); split(s, f, " "); print f[12] + f[13] }' "/proc/${1:-$app_pid}/stat" 2>/dev/null || echo 0; }
# sway's Xwayland: the one serving this session's display.
xwayland_pid() {
    local p display
    display="$(printf '%s\n' "${session[@]}" | sed -n 's/^DISPLAY=//p')"
    for p in $(pgrep -x Xwayland || true); do
        tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -q -- " $display " && { echo "$p"; return; }
    done
}
# Opens the first status item's panel as a bar's click does: its Activate call, at the top right.
open_panel() {
    local names item
    for _ in $(seq 50); do
        names="$(as_user "${bus[@]}" "${runas[@]}" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
            /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null | grep -o '"org.kde.StatusNotifierItem[^"]*"' | tr -d '"' | sort)"
        [ -n "$names" ] && break
        sleep 0.2
    done
    item="$(echo "$names" | head -n 1)"
    [ -n "$item" ] || { echo "no status item on the bus" >&2; exit 1; }
    (as_user "${bus[@]}" "${runas[@]}" dbus-send --session --print-reply --dest="$item" /StatusNotifierItem \
        org.kde.StatusNotifierItem.Activate int32:1400 int32:10) >/dev/null 2>&1 || true
    echo "$item"
}
windows() { as_user "${session[@]}" "${runas[@]}" swaymsg -t get_tree 2>/dev/null | grep -c '"pid": '"$app_pid" || true; }

# Starts the measured program: $1 a name for its log, $2 the toolkit's platform, then its command.
start() {
    local name="$1" platform="$2"
    shift 2
    as_user "${session[@]}" "${bus[@]}" QT_QPA_PLATFORM="$platform" GDK_BACKEND="$([ "$platform" = xcb ] && echo x11 || echo wayland)" \
        GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ${EXTRA_ENV:-} "${runas[@]}" "$@" >"$scratch/$name.log" 2>&1 &
    app_pid=$!
}
stop() { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; app_pid=""; }
# $1 label and summary key, $2 the toolkit's platform, then the command
measure() {
    local label="$1" platform="$2"
    shift 2
    start "$label" "$platform" "$@"
    local opened=""
    if [ "$panel" = 1 ] && [ "$1" = "$ovra" ]; then
        sleep "$(((settle + 1) / 2))"
        opened="$(open_panel)"
        sleep "$((settle / 2))"
    else
        sleep "$settle"
    fi
    kill -0 "$app_pid" 2>/dev/null || { echo "$label ended early:" >&2; cat "$scratch/$label.log" >&2; exit 1; }
    local before after c0 c1 s0 s1 x0 x1 xw
    xw="$(xwayland_pid)"
    before="$(tasks)"; c0=$(cpu); s0=$(cpu "$sway_pid"); x0=$([ -n "$xw" ] && cpu "$xw" || echo 0)
    sleep "$measured"
    after="$(tasks)"; c1=$(cpu); s1=$(cpu "$sway_pid"); x1=$([ -n "$xw" ] && cpu "$xw" || echo 0)
    local line
    line="$(join <(echo "$before") <(echo "$after") | awk -v s="$measured" -v label="$label" -v cpu="$((c1 - c0))" \
        -v sway="$((s1 - s0))" -v xw="$((x1 - x0))" -v hz="$(getconf CLK_TCK)" -v gui_tid="$app_pid" '
        { d = ($5 - $3) / s; total += d
          if ($1 == gui_tid) gui = d; else if ($2 ~ /^Wayland|^QXcb|^gdbus|^gmain/) events += d }
        END { printf "%-16s %6.1f wake-ups/s (GUI thread %5.1f, event threads %5.1f)  CPU %.2f%% of a core; sway %.2f%%, Xwayland %.2f%%\n",
                     label, total, gui, events, cpu * 100 / hz / s, sway * 100 / hz / s, xw * 100 / hz / s }')"
    [ -z "$opened" ] || line="$line; panel of $opened open, $(windows) windows of the program"
    echo "$line"
    summary "wayland_${label}_wakeups" "$(echo "$line" | awk '{ print $2 }')"
    summary "wayland_${label}_cpu" "$(echo "$line" | sed -n 's/.*CPU \([0-9.]*\)%.*/\1/p')"
    summary "wayland_${label}_sway" "$(echo "$line" | sed -n 's/.*sway \([0-9.]*\)%.*/\1/p')"
    summary "wayland_${label}_xwayland" "$(echo "$line" | sed -n 's/.*Xwayland \([0-9.]*\)%.*/\1/p')"
    stop
}
# A native program again with its protocol log for DAMAGE_SECONDS after it settled: $1 label, then
# the command.
damage() {
    [ "$damage_seconds" != 0 ] || return 0
    local label="$1"
    shift
    EXTRA_ENV="WAYLAND_DEBUG=client" start "damage-$label" wayland "$@"
    if [ "$panel" = 1 ] && [ "$1" = "$ovra" ]; then
        sleep "$(((settle + 1) / 2))"
        open_panel >/dev/null
        sleep "$((settle / 2))"
    else
        sleep "$settle"
    fi
    sleep "$damage_seconds"
    stop
    local line
    line="$(python3 bench/wayland_damage.py "$scratch/damage-$label.log" "$damage_seconds")"
    echo "$label, what each frame hands sway over $damage_seconds s: $line"
    echo "$line" | awk -v label="$label" '{ for (i = 1; i < NF; i += 2) print "wayland_damage_" label "_" $i, $(i + 1) }' |
        while read -r key value; do summary "$key" "$value"; done
}
echo "the monitor page at rest$([ "$panel" = 1 ] && echo ", a tray panel open,") for ${measured} s, in sway 1440x900 (pixman), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
measure native wayland "$ovra" --open=monitor
measure xwayland xcb "$ovra" --open=monitor
if [ "$peer" = 1 ]; then
    if command -v gnome-system-monitor >/dev/null; then
        measure gsm_native wayland gnome-system-monitor -r
        measure gsm_xwayland xcb gnome-system-monitor -r
    else
        echo "gnome-system-monitor is not installed: not measured"
    fi
fi
damage native "$ovra" --open=monitor
if [ "$peer" = 1 ] && command -v gnome-system-monitor >/dev/null; then damage gsm_native gnome-system-monitor -r; fi
echo "load average after: $(cut -d' ' -f1 /proc/loadavg)"
