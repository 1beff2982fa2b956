#!/usr/bin/env bash
# What the running `ovra` costs at rest on three screens, and how much memory it keeps after
# every page was shown once: the real program on a private Xvfb display, as an unprivileged
# user (nobody) with a fresh home, so the real file system is only ever read.
#
#   bench/monitor_idle.sh                  # every case; CASES="monitor home" picks some
#   SECONDS_MEASURED=60 SETTLE=10          # the defaults
#   OVRA_BINARY=build/dev/src/app/ovra     # default: the release build
#   TOUR_DWELL=1500 LATER=10               # the memory case: ms per page, s before the last reading
#   LATER_SETTLE=70                        # the morph_later case: s from the start to the measured stretch
#   REST_SETTLE=8 REST_MEASURED=12         # the rest case: s before and s measured per page
#   PAGES="smart-scan monitor"             # the rest case's pages (default: every page)
#   DAMAGE_SECONDS=5                       # the damage count after a measured stretch (0: none)
#   THREADS=1                              # also the wake-ups a second and CPU ms a second of each thread, by name
#                                          # (the CPU from schedstat, in nanoseconds)
#
# Cases:
#   home     the main window on its first page (smart scan), the 2-second monitor tick running
#   monitor  the main window on the monitor page (--open=monitor), overview tab
#   tray     the monitor page shown, then the window closed as a window manager's close button
#            does, the app living on in the tray (OVRA_TRAY=qt)
#   memory   every page of the sidebar and the settings shown in turn (the program's own
#            OVRA_RESPONSIVENESS_LOG tour, 1.5 s each); resident memory (VmRSS) after the start,
#            after the tour and 10 s later
#   top      for comparison: `top -b -d 2` (procps) measured the same way, when installed
#   btop     for comparison: `btop` with its own settings (a 2 s update) in a 160x45 terminal
#            made by `script` (a pty, TERM=xterm-256color; its output thrown away), when
#            installed; the btop process alone is measured, as top is
#   morph    the monitor page as `monitor` (its charts morph into each new value), measured
#            under its own name beside btop. In the app's first minute the minute's history
#            fills: each second's series has one value more and stretches across the whole
#            width, so every chart with values morphs on all of its frames; the measured
#            stretch ends by 58 s from the start, within it
#   morph_later
#            the morph page once the history is full, LATER_SETTLE (70) s after the start: the
#            series slides on by a value a second, and a chart at rest takes few frames
#   floor    for comparison beside the morph: bench/morphfloor's window (FLOOR_BINARY), the
#            toolkit alone repainting four rectangles of the history charts' size with a fill
#            on the morph's rhythm (19 frames of 50 ms after each second's value), measured as
#            btop is: what the machine and the toolkit take for the frames; FLOOR_FRAME_MS
#            (50, the app's) sets its frame interval
#   monitor_reduced
#            the monitor page as `monitor`, with the desktop's animations off: a private
#            session bus whose settings portal (bench/portal, PORTAL_BINARY) says so, as a
#            desktop's portal does; the app then shows the charts' new values at once
#   monitor_reduced_load
#            monitor_reduced with LOAD_WORKERS (4) busy loops running beside it from its start
#            (where this script may run: `taskset -c N bench/monitor_idle.sh` puts them on the
#            app's core); what a wake-up costs on a busy machine
#   rest     every page opened on its own (--open=PAGE), REST_MEASURED (12) s measured after
#            REST_SETTLE (8), on a home whose volume a writer changes: the home lives on a volume
#            of its own (a tmpfs mounted in the scratch folder when run as root; else the scratch
#            folder's volume) and a writer beside it, in a folder of its own on that volume,
#            rewrites a file to another size every half second, as browsers and logs change the
#            used bytes. Then, in the same minutes, the monitor page with reduce motion on and the
#            toolkit's floor (as `floor`) on the same written volume: the monitor page's goal is
#            1.5 x (floor + its reduce-motion page)
#   panel    the tray alone (status items on a private session bus, OVRA_TRAY=sni, the window
#            closed as in `tray`), then with its first panel open (the item's Activate call, as
#            a tray's click makes it), in the same run: what an open panel adds; PANEL_ITEM=N
#            opens the Nth status item's panel instead (by the items' bus names, as sorted)
#   gsm      for comparison: gnome-system-monitor on its resources tab (its animated graphs) at the
#            monitor page's window size (the size the `monitor`/`rest` case found, else 1200x789),
#            installed with apt when run as root and it is missing; measured as btop is
#   lateness the page tour of `memory` twice, OVRA_RESPONSIVENESS_LOG: each page's worst
#            lateness of the GUI thread (a 20 ms timer; "own" leaves out the time it stood
#            ready while other work ran) and the processor time of its first turn (from the
#            change of page to the end of its first frame), with the machine as it is, then
#            under a load of LOAD_WORKERS (4) busy loops started LOAD_WARM (60) s before the tour
# CPU is utime+stime of every thread (/proc/<pid>/stat, clock ticks) over the measured stretch,
# and beside it the time the threads ran by the scheduler's own count (schedstat, nanoseconds;
# a thread that ended within the stretch is left out); wake-ups are
# the voluntary context switches (the thread slept and was woken) of the GUI thread and of all
# threads together (/proc/<pid>/task/*/status); involuntary switches are given beside them.
# Beside the program's own CPU, the X server's (Xvfb: what drawing the frames costs the display
# server) over the same stretch. After the monitor page's stretches and gnome-system-monitor's,
# bench/xdamage_probe.py counts for DAMAGE_SECONDS what reaches the screen: frames a second and
# the damaged pixels of a frame against the window's size.
# Targets: monitor under 0.5% of a core and 20 wake-ups a second, home and tray under 5;
# memory under 100 MiB after the tour. Run as root, the programs run as nobody; run as another
# user, as that user (with the fresh home). With OVRA_BENCH_SUMMARY set, the figures are also
# appended to that file as "key value" lines (bench/run_all.sh reads them).
set -euo pipefail
cd "$(dirname "$0")/.."
ovra="$(realpath "${OVRA_BINARY:-build/release/src/app/ovra}")"
settle="${SETTLE:-10}"
measured="${SECONDS_MEASURED:-60}"
cases="${CASES:-home monitor tray memory}"
dwell="${TOUR_DWELL:-1500}"
later="${LATER:-10}"
later_settle="${LATER_SETTLE:-70}"
portal="${PORTAL_BINARY:-$(dirname "$ovra")/../../bench/portal/reduce_motion_portal}"
floor="${FLOOR_BINARY:-$(dirname "$ovra")/../../bench/morphfloor/morph_floor}"
load_workers="${LOAD_WORKERS:-4}"
load_warm="${LOAD_WARM:-60}"
rest_settle="${REST_SETTLE:-8}"
rest_measured="${REST_MEASURED:-12}"
damage_seconds="${DAMAGE_SECONDS:-5}"
# Every page the window opens by name: the sidebar's, the deep scan and the settings.
pages="${PAGES:-smart-scan system-junk trash space-map large-files duplicates similar-images uninstaller app-updater shredder optimization maintenance malware disk-speed hardware monitor deep-scan settings}"
[ -x "$ovra" ] || make bench JOBS="${JOBS:-4}"
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }

user=nobody
runas=(setpriv --reuid="$user" --regid=nogroup --clear-groups)
[ "$(id -u)" -eq 0 ] || { user="$(id -un)"; runas=(); }
summary() { [ -z "${OVRA_BENCH_SUMMARY:-}" ] || echo "$1 $2" >>"$OVRA_BENCH_SUMMARY"; }
scratch="$(mktemp -d /var/tmp/ovra-idle.XXXXXX)"
chmod 755 "$scratch"
xvfb_pid=""
app_pid=""
helper_pids=()
mounts=()
# Where the fresh homes go (the rest case puts them on a volume a writer changes).
home_base="$scratch"
# The monitor page's window size, as the monitor or rest case found it.
window_size=""
stop_app() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
        app_pid=""
    fi
}
# Ends the programs started beside the measured one (bus, portal, terminal, load), by pid.
stop_helpers() {
    local p
    for p in "${helper_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${helper_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    helper_pids=()
}
cleanup() {
    stop_app
    stop_helpers
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    local m
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

exec 3< <(Xvfb -displayfd 1 -screen 0 1440x900x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xvfb_pid <&3
read -r number <&3
display=":$number"

# Starts ovra as $user in a fresh home; the rest of the arguments go to ovra.
start_app() {
    local name="$1"
    shift
    start_program "$name" "$ovra" "$@"
}
# Starts a program as $user in a fresh home ($1 names the home).
start_program() {
    local home="$home_base/home-$1"
    shift
    mkdir -p "$home/.config/Ovra" "$home/run"
    printf '[General]\novra.onboarded=true\n' >"$home/.config/Ovra/Ovra.conf"
    chown -R "$user" "$home"
    chmod 700 "$home/run"
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run" \
        QT_QPA_PLATFORM=xcb DISPLAY="$display" LANG=C.UTF-8 TERM=xterm ${EXTRA_ENV:-} \
        "${runas[@]}" "$@" >/dev/null 2>&1 &
    app_pid=$!
}

ticks=$(getconf CLK_TCK)
cpu() { awk '{ s = substr($0, index($0, ")") + 2); split(s, f, " "); print f[12] + f[13] }' "/proc/${1:-$app_pid}/stat"; }
switches() { awk -v k="$2" '$1 == k ":" { print $2 }' "$1/status" 2>/dev/null || true; }
# utime+stime of one thread in clock ticks; nothing when it has ended.
thread_cpu() { awk '{ s = substr($0, index($0, ")") + 2); split(s, f, " "); print f[12] + f[13] }' "$1/stat" 2>/dev/null || true; }
# Nanoseconds one thread ran (schedstat: finer than the clock ticks of stat); 0 when it has ended.
thread_ns() { awk '{ print $1 }' "$1/schedstat" 2>/dev/null || echo 0; }
# "<tid> <voluntary> <involuntary> <cpu ticks> <cpu ns>" per thread; threads that come and go
# count only while present.
tasks() {
    for t in /proc/"$app_pid"/task/*; do
        echo "${t##*/} $(switches "$t" voluntary_ctxt_switches) $(switches "$t" nonvoluntary_ctxt_switches) $(thread_cpu "$t") $(thread_ns "$t")"
    done
}
rss_mib() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$app_pid/status"; }

# Measures the running program: $1 the table's label, $2 the summary's key.
measure() {
    local label="$1" key="$2"
    sleep "$settle"
    kill -0 "$app_pid" 2>/dev/null || { echo "ovra ended early" >&2; exit 1; }
    local c0 m0 t0 c1 m1 t1 x0 x1
    c0=$(cpu); m0=$(switches "/proc/$app_pid" voluntary_ctxt_switches); tasks >"$scratch/tasks0"; t0=$(date +%s.%N)
    x0=$(cpu "$xvfb_pid")
    sleep "$measured"
    c1=$(cpu); m1=$(switches "/proc/$app_pid" voluntary_ctxt_switches); tasks >"$scratch/tasks1"; t1=$(date +%s.%N)
    x1=$(cpu "$xvfb_pid")
    awk -v c="$((c1 - c0))" -v hz="$ticks" -v m="$((m1 - m0))" -v t0="$t0" -v t1="$t1" -v label="$label" -v x="$((x1 - x0))" \
        -v n="$(ls "/proc/$app_pid/task" | wc -l)" -v rss="$(rss_mib)" -v key="$key" -v out="${OVRA_BENCH_SUMMARY:-}" '
        NR == FNR { v[$1] = $2; i[$1] = $3; ns[$1] = $5; next }
        { a += $2 - ($1 in v ? v[$1] : 0); b += $3 - ($1 in i ? i[$1] : 0); run += $5 - ($1 in ns ? ns[$1] : 0) }
        END {
            dt = t1 - t0
            printf "| %s | %.2f%% | %.2f%% | %.1f | %.1f | %.1f | %d | %s MiB | %.2f%% |\n", label, 100 * c / hz / dt, 100 * run / 1e9 / dt,
                m / dt, a / dt, b / dt, n, rss, 100 * x / hz / dt
            if (out != "")
                printf "idle.%s.cpu %.3f\nidle.%s.cpu_run %.3f\nidle.%s.gui %.2f\nidle.%s.all %.2f\nidle.%s.involuntary %.2f\nidle.%s.threads %d\nidle.%s.rss %s\nidle.%s.server %.3f\n",
                    key, 100 * c / hz / dt, key, 100 * run / 1e9 / dt, key, m / dt, key, a / dt, key, b / dt, key, n, key, rss,
                    key, 100 * x / hz / dt >>out
        }' "$scratch/tasks0" "$scratch/tasks1"
    if [ -n "${THREADS:-}" ]; then
        for t in /proc/"$app_pid"/task/*; do echo "${t##*/} $(cat "$t/comm" 2>/dev/null | tr ' ' '_')"; done >"$scratch/names"
        awk -v dt="$(echo "$t1 - $t0" | bc -l)" -v hz="$ticks" '
            FILENAME ~ /names$/ { name[$1] = $2; next }
            FILENAME ~ /tasks0$/ { v[$1] = $2; c[$1] = $5; next }
            {
                w = ($2 - ($1 in v ? v[$1] : 0)) / dt; ms = ($5 - ($1 in c ? c[$1] : 0)) / 1e6 / dt
                total += ms
                if (w >= 0.1 || ms > 0) printf "    %s (%s): %.1f/s, %.2f ms/s\n", name[$1], $1, w, ms
            }
            END { printf "    all threads (total): %.2f ms/s\n", total }
        ' "$scratch/names" "$scratch/tasks0" "$scratch/tasks1" | sort -t: -k2 -rn >&2
    fi
}

# A private session bus (ended with the helpers); sets $address.
start_bus() {
    local bus="$scratch/bus"
    mkdir -p "$bus"
    chown "$user" "$bus"
    rm -f "$bus/socket"
    address="unix:path=$bus/socket"
    "${runas[@]}" dbus-daemon --session --nofork --address="$address" >/dev/null 2>&1 &
    helper_pids+=($!)
    for _ in $(seq 1 50); do [ -S "$bus/socket" ] && break; sleep 0.1; done
}
# Opens the first status item's panel as a tray's click does (its Activate call on the bus).
open_panel() {
    local item=""
    for _ in $(seq 1 50); do
        item="$(env -i PATH=/usr/bin:/bin DBUS_SESSION_BUS_ADDRESS="$address" "${runas[@]}" dbus-send --session --print-reply \
            --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null |
            grep -o '"org.kde.StatusNotifierItem[^"]*"' | tr -d '"' | sort | sed -n "${PANEL_ITEM:-1}p")"
        [ -n "$item" ] && break
        sleep 0.2
    done
    [ -n "$item" ] || { echo "no status item on the bus" >&2; exit 1; }
    env -i PATH=/usr/bin:/bin DBUS_SESSION_BUS_ADDRESS="$address" "${runas[@]}" dbus-send --session --print-reply --dest="$item" \
        /StatusNotifierItem org.kde.StatusNotifierItem.Activate int32:1400 int32:10 >/dev/null 2>&1 || true
}
# A private session bus whose settings portal says the desktop's animations are off; sets
# $address.
start_portal() {
    start_bus
    local bus="$scratch/bus"
    env -i PATH=/usr/bin:/bin DBUS_SESSION_BUS_ADDRESS="$address" "${runas[@]}" "$portal" >"$bus/portal.out" 2>&1 &
    helper_pids+=($!)
    for _ in $(seq 1 50); do grep -q ready "$bus/portal.out" 2>/dev/null && break; sleep 0.1; done
    grep -q ready "$bus/portal.out" || { echo "the settings portal did not start: $(cat "$bus/portal.out")" >&2; exit 1; }
}
# LOAD_WORKERS busy loops beside the measured program (ended with the helpers).
start_load() {
    for _ in $(seq 1 "$load_workers"); do
        "${runas[@]}" sh -c 'while :; do :; done' &
        helper_pids+=($!)
    done
}

# A volume of its own for the homes started next ($home_base), which a writer changes: a tmpfs
# mounted in the scratch folder when run as root, else a folder on the scratch folder's volume.
# The writer works in a folder of its own beside the homes, on the same volume: every half second
# it rewrites one file to another size (64 KiB to 1 MiB), so the volume's used bytes change as
# a browser's cache or a log changes them. It runs as $user and ends with the helpers.
written_volume() {
    local volume="$scratch/volume-$1"
    mkdir -p "$volume"
    if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256m,mode=0755 "ovra-bench-$1" "$volume"; then
        mounts+=("$volume")
    fi
    mkdir -p "$volume/writer"
    chown "$user" "$volume/writer"
    home_base="$volume"
    "${runas[@]}" sh -c 'i=0; while :; do i=$(((i + 5) % 16)); head -c $(((i + 1) * 65536)) /dev/zero >"$1/file"; sleep 0.5; done' \
        sh "$volume/writer" &
    helper_pids+=($!)
}
# Ends the writer and the programs beside it, and takes the homes back to the scratch folder.
end_written_volume() {
    stop_helpers
    home_base="$scratch"
}
# "WIDTHxHEIGHT" of the running program's largest window, or nothing.
window_of() {
    local id best="" area=0 w h
    for id in $(DISPLAY="$display" "${runas[@]}" xdotool search --all --onlyvisible --pid "$app_pid" 2>/dev/null); do
        read -r w h < <(DISPLAY="$display" "${runas[@]}" xdotool getwindowgeometry --shell "$id" 2>/dev/null |
            awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { print w + 0, h + 0 }')
        if [ "$((w * h))" -gt "$area" ]; then area=$((w * h)); best="${w}x${h}"; fi
    done
    echo "$best"
}
# What reaches the screen for DAMAGE_SECONDS (bench/xdamage_probe.py, as $user): $1 the label,
# $2 the summary's key, $3 the window's size.
damage() {
    [ "$damage_seconds" != 0 ] || return 0
    local line
    line="$(DISPLAY="$display" "${runas[@]}" /usr/bin/python3 bench/xdamage_probe.py "$damage_seconds" "$3")" || return 0
    echo "damage, $1: $line" >&2
    echo "$line" | awk -v key="$2" '{ for (i = 1; i < NF; i += 2) print "damage." key "." $i, $(i + 1) }' >>"${OVRA_BENCH_SUMMARY:-/dev/null}"
    damage_lines+=("| $1 | $(echo "$line" | awk '{ for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
        printf "%s | %.1f | %.0f | %.0f | %s | %.1f%% | %d", v["window"], v["frames_per_s"], v["pixels_per_s"], v["pixels_per_frame"],
               v["largest_frame"], 100 * v["frame_share"], v["buffer_bytes"] / 1024 }') KiB |")
}
damage_lines=()

echo "ovra $ovra, display $display, load average $(cut -d' ' -f1-3 /proc/loadavg), $measured s measured after $settle s"
echo
echo "| case | CPU of one core | CPU ran (schedstat) | wake-ups/s GUI thread | wake-ups/s all threads | involuntary/s | threads | RSS | X server CPU |"
echo "|---|---|---|---|---|---|---|---|---|"
for c in $cases; do
    case "$c" in
    home)
        start_app home
        measure "home (smart scan page)" home
        stop_app
        ;;
    monitor)
        start_app monitor --open=monitor
        measure "monitor page, overview" monitor
        window_size="$(window_of)"
        damage "monitor page, overview" monitor "$window_size"
        stop_app
        ;;
    tray)
        EXTRA_ENV="OVRA_TRAY=qt" start_app tray --open=monitor
        sleep 5
        asked=$(DISPLAY="$display" python3 bench/xclose.py "$app_pid")
        [ "$asked" -gt 0 ] || { echo "no window of ovra found to close" >&2; exit 1; }
        measure "tray only (window closed after the monitor page)" tray
        stop_app
        ;;
    memory)
        log="$scratch/tour.log"
        : >"$log"
        chmod 666 "$log"
        EXTRA_ENV="OVRA_RESPONSIVENESS_LOG=$log OVRA_RESPONSIVENESS_DWELL=$dwell" start_app memory
        sleep 3
        start_rss=$(rss_mib)
        for _ in $(seq 1 120); do grep -q "done worst" "$log" && break; sleep 1; done
        grep -q "done worst" "$log" || { echo "the page tour did not end" >&2; exit 1; }
        tour_rss=$(rss_mib)
        sleep "$later"
        later_rss=$(rss_mib)
        pages=$(grep -c '^page' "$log")
        echo
        echo "memory: ${start_rss} MiB after the start, ${tour_rss} MiB after showing every page ($pages pages), $later_rss MiB $later s later (target < 100 MiB)"
        summary memory.start "$start_rss"
        summary memory.tour "$tour_rss"
        summary memory.later "$later_rss"
        summary memory.pages "$pages"
        summary memory.later_seconds "$later"
        stop_app
        ;;
    morph)
        # Within the first minute, while every frame is drawn: the stretch ends by 58 s.
        start_app morph --open=monitor
        measured="$((settle + measured > 58 ? (58 > settle ? 58 - settle : 1) : measured))" \
            measure "monitor page, overview, the charts morphing (its first minute)" morph
        stop_app
        ;;
    morph_later)
        # Past the first minute the minute's history is full: each second's series slides on
        # by a value instead of stretching across the width, and a chart takes a frame only
        # as far as its points move.
        start_app morph_later --open=monitor
        settle="$later_settle" measure "monitor page, overview, after its first minute (the history full)" morph_later
        stop_app
        ;;
    floor)
        if [ -x "$floor" ]; then
            start_program floor "$floor" "${FLOOR_FRAME_MS:-50}"
            measure "for comparison: the toolkit alone, four chart rectangles filled on the morph's frames (${FLOOR_FRAME_MS:-50} ms)" floor
            stop_app
        else
            echo "| for comparison: the toolkit's chart frames | not measured: $floor is not built | | | | | | | |"
        fi
        ;;
    monitor_reduced | monitor_reduced_load)
        if [ ! -x "$portal" ]; then
            echo "| monitor page, reduce motion on | not measured: $portal is not built | | | | | | | |"
            continue
        fi
        start_portal
        label="monitor page, overview, reduce motion on"
        if [ "$c" = monitor_reduced_load ]; then
            # The busy loops run where this script may run (taskset on it pins them beside the app).
            start_load
            label="$label, under $load_workers busy loops"
            summary reduced_load.workers "$load_workers"
        fi
        EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$address" start_app reduced --open=monitor
        measure "$label" "$c"
        stop_app
        stop_helpers
        ;;
    btop)
        if command -v btop >/dev/null && command -v script >/dev/null; then
            EXTRA_ENV="TERM=xterm-256color" start_program btop script -qfc "stty cols 160 rows 45; exec btop" /dev/null
            terminal_pid="$app_pid"
            for _ in $(seq 1 50); do
                btop_pid="$(pgrep -P "$terminal_pid" -x btop || true)"
                [ -n "$btop_pid" ] && break
                sleep 0.1
            done
            [ -n "$btop_pid" ] || { echo "btop did not start in its terminal" >&2; exit 1; }
            helper_pids+=("$terminal_pid")
            app_pid="$btop_pid"
            measure "for comparison: btop (2 s update, 160x45 terminal)" btop
            stop_app
            stop_helpers
        else
            echo "| for comparison: btop | not installed | | | | | | | |"
        fi
        ;;
    lateness)
        # One tour of every page; its log in $scratch/lateness-$1.log, the load averages beside it.
        tour() {
            local log="$scratch/lateness-$1.log"
            : >"$log"
            chmod 666 "$log"
            echo "$(cut -d' ' -f1 /proc/loadavg)" >"$scratch/lateness-$1.load"
            EXTRA_ENV="OVRA_RESPONSIVENESS_LOG=$log OVRA_RESPONSIVENESS_DWELL=$dwell" start_app "lateness-$1"
            for _ in $(seq 1 240); do grep -q "done worst" "$log" && break; sleep 1; done
            grep -q "done worst" "$log" || { echo "the page tour ($1) did not end" >&2; exit 1; }
            echo "$(cut -d' ' -f1 /proc/loadavg)" >>"$scratch/lateness-$1.load"
            stop_app
        }
        tour rest
        start_load
        sleep "$load_warm"
        tour load
        stop_helpers
        echo
        echo "worst lateness of the GUI thread per page (ms; own: without the time it stood ready), $dwell ms a page;"
        echo "at rest: load average $(paste -sd' ' "$scratch/lateness-rest.load" | sed 's/ / to /');" \
            "under $load_workers busy loops (started $load_warm s before): $(paste -sd' ' "$scratch/lateness-load.load" | sed 's/ / to /')"
        echo
        echo "(turn: the GUI thread's processor time from the change of page to the end of its first frame)"
        echo
        echo "| page | worst at rest | own at rest | turn at rest | worst under load | own under load | turn under load |"
        echo "|---|---|---|---|---|---|---|"
        awk -v out="${OVRA_BENCH_SUMMARY:-}" '
            $1 == "page" { k = FILENAME ~ /lateness-rest[.]log$/ ? "rest" : "load"; w[k, $2] = $4; o[k, $2] = $6
                           t[k, $2] = $7 == "turn" ? $8 : "?"
                           if (!($2 in seen)) { seen[$2] = 1; order[++n] = $2 } }
            END {
                for (i = 1; i <= n; i++) {
                    p = order[i]
                    printf "| %s | %s | %s | %s | %s | %s | %s |\n", p, w["rest", p], o["rest", p], t["rest", p],
                        w["load", p], o["load", p], t["load", p]
                    if (out != "")
                        printf "lateness.rest.%s %s %s %s\nlateness.load.%s %s %s %s\n", p, w["rest", p], o["rest", p],
                            t["rest", p], p, w["load", p], o["load", p], t["load", p] >>out
                }
                if (out != "") {
                    printf "lateness.pages" >>out
                    for (i = 1; i <= n; i++) printf " %s", order[i] >>out
                    printf "\n" >>out
                }
            }' "$scratch/lateness-rest.log" "$scratch/lateness-load.log"
        summary lateness.rest.loadavg "$(paste -sd' ' "$scratch/lateness-rest.load")"
        summary lateness.load.loadavg "$(paste -sd' ' "$scratch/lateness-load.load")"
        summary lateness.load.workers "$load_workers"
        summary lateness.dwell "$dwell"
        ;;
    panel)
        # The tray alone (the window closed), then with its first panel open, in one run.
        start_bus
        EXTRA_ENV="OVRA_TRAY=sni DBUS_SESSION_BUS_ADDRESS=$address" start_app panel --open=monitor
        sleep 5
        asked=$(DISPLAY="$display" python3 bench/xclose.py "$app_pid")
        [ "$asked" -gt 0 ] || { echo "no window of ovra found to close" >&2; exit 1; }
        measure "tray only (status items on the bus, the window closed)" panel_closed
        open_panel
        sleep 2
        [ -n "$(window_of)" ] || { echo "the panel did not open" >&2; exit 1; }
        settle=1 measure "the tray's first panel open ($(window_of))" panel_open
        stop_app
        stop_helpers
        ;;
    rest)
        for page in $pages; do
            written_volume "rest-$page"
            start_app "rest-$page" --open="$page"
            settle="$rest_settle" measured="$rest_measured" measure "$page, the home's volume written" "rest.$page"
            if [ "$page" = monitor ]; then
                window_size="$(window_of)"
                damage "monitor page, the home's volume written" rest.monitor "$window_size"
            fi
            stop_app
            end_written_volume
        done
        # The monitor page's goal, in the same minutes on the same written volume: its reduce-motion
        # page (its sampling, figures and one paint a second) and the toolkit's floor for the frames.
        if [ -x "$portal" ]; then
            written_volume rest-reduced
            start_portal
            EXTRA_ENV="DBUS_SESSION_BUS_ADDRESS=$address" start_app rest-reduced --open=monitor
            settle="$rest_settle" measured="$rest_measured" measure "monitor, reduce motion on, the home's volume written" rest.monitor_reduced
            stop_app
            end_written_volume
        fi
        if [ -x "$floor" ]; then
            written_volume rest-floor
            start_program rest-floor "$floor" "${FLOOR_FRAME_MS:-50}"
            settle="$rest_settle" measured="$rest_measured" measure "for comparison: the toolkit's chart frames (${FLOOR_FRAME_MS:-50} ms)" rest.floor
            stop_app
            end_written_volume
        fi
        summary rest.pages "$pages"
        summary rest.seconds "$rest_settle $rest_measured"
        summary rest.volume "$([ ${#mounts[@]} -gt 0 ] && echo tmpfs || echo "the scratch folder's volume")"
        ;;
    gsm)
        if ! command -v gnome-system-monitor >/dev/null && [ "$(id -u)" -eq 0 ]; then
            echo "installing gnome-system-monitor, the peer of the monitor page's graphs" >&2
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnome-system-monitor >/dev/null 2>&1 ||
                { apt-get update -qq >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnome-system-monitor >/dev/null 2>&1; } || true
        fi
        if command -v gnome-system-monitor >/dev/null; then
            size="${window_size:-1200x789}"
            EXTRA_ENV="GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11" start_program gsm gnome-system-monitor -r
            for _ in $(seq 1 50); do [ -n "$(window_of)" ] && break; sleep 0.2; done
            for id in $(DISPLAY="$display" "${runas[@]}" xdotool search --all --onlyvisible --pid "$app_pid" 2>/dev/null); do
                DISPLAY="$display" "${runas[@]}" xdotool windowsize "$id" "${size%x*}" "${size#*x}" 2>/dev/null || true
            done
            measure "for comparison: gnome-system-monitor, resources tab ($(window_of))" gsm
            damage "gnome-system-monitor, resources tab" gsm "$(window_of)"
            summary gsm.version "$(dpkg-query -W -f='${Version}' gnome-system-monitor 2>/dev/null)"
            stop_app
        else
            echo "| for comparison: gnome-system-monitor | not installed | | | | | | | |"
        fi
        ;;
    top)
        if command -v top >/dev/null; then
            start_program top top -b -d 2
            measure "for comparison: top -b -d 2" top
            stop_app
        else
            echo "| for comparison: top | not installed | | | | | | | |"
        fi
        ;;
    *) echo "unknown case $c" >&2; exit 2 ;;
    esac
done
if [ ${#damage_lines[@]} -gt 0 ]; then
    echo
    echo "What reaches the screen over $damage_seconds s after the stretch (the X server's DAMAGE count, every window):"
    echo
    echo "| program | window | frames/s | damaged pixels/s | damaged pixels a frame | largest frame | of the window | window's 32-bit image |"
    echo "|---|---|---|---|---|---|---|---|"
    printf '%s\n' "${damage_lines[@]}"
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
