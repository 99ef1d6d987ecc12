#!/usr/bin/env bash
# CPU share of one core that the whole console process takes while the simulator streams a
# treatment, measured from the process's own CPU time (its threads' run time in nanoseconds,
# /proc/<pid>/task/*/schedstat; whole ticks of /proc/<pid>/stat when a thread came or went)
# over a stretch of wall time, with the load average beside it (other programs on the machine
# slow the figure down only a little: it counts CPU time, not wall time).
#
#   tests/bench/console-cpu.sh BUILD [SECONDS] [SCENARIO]
#
# BUILD is a build folder (build/rel); SCENARIO is devsim commands, by default the fastest
# pulse view: NF at 15 mA in the 60 mA range, 10 frames a second; "idle" starts no device.
# The platform is Qt's choice from the environment: DISPLAY for an X server, or
# QT_QPA_PLATFORM=offscreen. VONTERAX_XSERVER=Xvfb or Xorg starts that server on a free
# display for the run (Xorg with the dummy video driver). The screen is VONTERAX_SCREEN
# (WIDTHxHEIGHT, 1024x768 by default) offscreen and on a server started here, or whatever an
# X server named by DISPLAY has. VONTERAX_SLIDER (1..10) sets the trend's time slider before the
# start; VONTERAX_PROGRAM runs another program (with its arguments) in the console's place, such
# as the floor program that cpu-sliders.sh measures against.
set -euo pipefail
Build=$(cd "$1" && pwd)
Seconds=${2:-60}
Scenario=${3:-"fps 10; mode NF; range 60; polarity normal; set 20; current 1500; wait 60m"}
Root=$(cd "$(dirname "$0")/../.." && pwd)
Work=$(mktemp -d /tmp/vonterax-cpu-XXXXXX)
Pids=()
cleanup() {
    for Pid in "${Pids[@]}"; do kill "$Pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$Work"
}
trap cleanup EXIT

mkdir -p "$Work/data"
cp "$Root"/resources/*.ini "$Root"/resources/*.lng "$Work/" 2>/dev/null || true
if [[ -n ${VONTERAX_SLIDER:-} ]]; then
    printf '[Setup]\r\nTime=%d\r\n' "$VONTERAX_SLIDER" >"$Work/konf.ini"
fi
read -r -a Program <<<"${VONTERAX_PROGRAM:-$Build/vonterax}"
# A lock folder of its own (mktemp made it private): a console already running on the machine
# would otherwise take this one's command line and let it end at once.
export XDG_RUNTIME_DIR=$Work
Screen=${VONTERAX_SCREEN:-1024x768}
Where=${DISPLAY:+X display $DISPLAY}
if [[ ${QT_QPA_PLATFORM:-} == offscreen ]]; then
    printf '{ "screens": [ { "name": "bench", "width": %d, "height": %d, "logicalDpi": 96 } ] }\n' \
        "${Screen%x*}" "${Screen#*x}" >"$Work/screen.json"
    export QT_QPA_PLATFORM=offscreen:configfile=$Work/screen.json
    Where="offscreen $Screen"
fi

# A display number that no running server holds.
free_display() {
    local N
    for N in $(seq 20 99); do
        [[ -e /tmp/.X11-unix/X$N || -e /tmp/.X$N-lock ]] || { echo "$N"; return; }
    done
    echo "no free X display" >&2
    return 1
}
if [[ -n ${VONTERAX_XSERVER:-} ]]; then
    Display=$(free_display)
    case $VONTERAX_XSERVER in
    Xvfb)
        Xvfb ":$Display" -screen 0 "${Screen}x24" -nolisten tcp >"$Work/x.log" 2>&1 &
        ;;
    Xorg)
        printf '%s\n' 'Section "Device"' '    Identifier "dummy"' '    Driver "dummy"' \
            '    VideoRam 65536' 'EndSection' 'Section "Screen"' '    Identifier "screen"' \
            '    Device "dummy"' '    DefaultDepth 24' '    SubSection "Display"' \
            '        Depth 24' "        Virtual ${Screen%x*} ${Screen#*x}" '    EndSubSection' \
            'EndSection' >"$Work/xorg.conf"
        Xorg ":$Display" -config "$Work/xorg.conf" -noreset -nolisten tcp \
            -logfile "$Work/x.log" >/dev/null 2>&1 &
        ;;
    *)
        echo "VONTERAX_XSERVER is Xvfb or Xorg" >&2
        exit 2
        ;;
    esac
    Pids+=($!)
    for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$Display ]] && break; sleep 0.1; done
    if [[ ! -e /tmp/.X11-unix/X$Display ]]; then
        echo "the X server did not start:" >&2
        cat "$Work/x.log" >&2
        exit 1
    fi
    export DISPLAY=:$Display
    unset QT_QPA_PLATFORM
    Where="$VONTERAX_XSERVER $Screen on $DISPLAY"
fi

Ports=""
if [[ $Scenario != idle ]]; then
    "$Build/tools/devsim/devsim" --quiet --link "$Work/device" --do "$Scenario" >/dev/null &
    Pids+=($!)
    for _ in $(seq 50); do [[ -e $Work/device ]] && break; sleep 0.1; done
    Ports="$Work/device"
fi
(cd "$Work" && VONTERAX_PORTS=$Ports exec "${Program[@]}") >"$Work/console.log" 2>&1 &
Console=$!
Pids+=("$Console")

# Ticks of CPU time (user + system) the console has used so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$Console/stat"; }
# Nanoseconds the console's threads have run so far, and which threads: a tick is 10 ms, a
# fraction of a percent over the stretch, where the floor's figures lie.
cpu_ns() { cat "/proc/$Console/task"/*/schedstat | awk '{ s += $1 } END { print s }'; }
threads() { ls "/proc/$Console/task" | tr '\n' ' '; }

sleep 10 # start-up, the port scan and the first frames
if [[ $Scenario != idle ]] && ! grep -q . "$Work/data"/dane_*.ini 2>/dev/null; then
    echo "warning: no treatment is being recorded: the console has not found the device" >&2
fi
StartThreads=$(threads)
StartNs=$(cpu_ns)
Start=$(cpu_ticks)
StartTime=$(date +%s.%N)
sleep "$Seconds"
EndNs=$(cpu_ns)
End=$(cpu_ticks)
EndTime=$(date +%s.%N)
Hz=$(getconf CLK_TCK)
# A thread that ended took its nanoseconds along: then only the ticks are whole.
if [[ $(threads) == "$StartThreads" ]]; then
    Start=$StartNs End=$EndNs Hz=1000000000
else
    echo "warning: threads came or went: the figure counts whole ticks" >&2
fi
awk -v a="$Start" -v b="$End" -v t0="$StartTime" -v t1="$EndTime" -v hz="$Hz" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v where="${Where:-the default platform}" \
    'BEGIN { printf "cpu %.2f%% of a core over %.0f s on %s (load average %s)\n",
             (b - a) / hz / (t1 - t0) * 100, t1 - t0, where, load }'
