#!/usr/bin/env bash
# CPU share of a core that the console takes while an NF treatment streams at 10 frames a second,
# at every position of the trend's time slider, against the floor program (FloorWindow: a bare
# Qt window) repainting the regions the console painted, each as often. The regions come from a
# run of the console itself (StartupProbe --regions) at the same slider position and screen.
# Each figure is one console-cpu.sh run; with PAIRS above 1 the ratio is the median of the
# per-pair ratios, the order swapped every pair.
#
#   tests/bench/cpu-sliders.sh BUILD [SECONDS] [SCREENS]
#
# SCREENS is a list of WIDTHxHEIGHT (default "1024x768 1920x1080"); offscreen unless
# QT_QPA_PLATFORM or DISPLAY says otherwise, as console-cpu.sh runs it. SLIDERS lists the positions
# (default 1 to 10). With BEFORE=<an older build folder> its console runs in each pair too and gets
# columns of its own against the same floor, so a change shows before and after in one run.
set -euo pipefail
Build=$(cd "$1" && pwd)
Seconds=${2:-20}
Screens=${3:-1024x768 1920x1080}
Pairs=${PAIRS:-1}
Sliders=${SLIDERS:-$(seq 1 10)}
Before=${BEFORE:+$(cd "$BEFORE" && pwd)}
Here=$(cd "$(dirname "$0")" && pwd)
[[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
Regions=$(mktemp /tmp/vonterax-regions-XXXXXX)
trap 'rm -f "$Regions"' EXIT

# The percentage console-cpu.sh reports for a run of PROGRAM (empty: the console).
cpu_of() {
    VONTERAX_PROGRAM=$1 "$Here/console-cpu.sh" "$Build" "$Seconds" 2>/dev/null |
        sed -n 's/^cpu \([0-9.]*\)%.*/\1/p'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio() { awk -v c="$1" -v f="$2" 'BEGIN { print (f > 0 ? c / f : "inf") }'; }

printf '%-10s %6s %10s %10s %8s' screen slider console% floor% ratio
[[ -z $Before ]] || printf ' %10s %8s' before% ratio
echo
for Screen in $Screens; do
    export VONTERAX_SCREEN=$Screen
    for Slider in $Sliders; do
        export VONTERAX_SLIDER=$Slider
        : >"$Regions"
        VONTERAX_PROGRAM="$Build/tests/bench/StartupProbe --regions $Regions" \
            "$Here/console-cpu.sh" "$Build" 8 >/dev/null 2>&1
        if [[ ! -s $Regions ]]; then
            echo "the console wrote no regions at $Screen, slider $Slider" >&2
            exit 1
        fi
        Floor="$Build/tests/bench/FloorWindow --stream $Regions"
        Ratios=() Consoles=() Floors=() Befores=() BeforeRatios=()
        for Pair in $(seq 1 "$Pairs"); do
            B=
            if ((Pair % 2)); then
                C=$(cpu_of ""); F=$(cpu_of "$Floor")
                [[ -z $Before ]] || B=$(cpu_of "$Before/vonterax")
            else
                [[ -z $Before ]] || B=$(cpu_of "$Before/vonterax")
                F=$(cpu_of "$Floor"); C=$(cpu_of "")
            fi
            Consoles+=("$C") Floors+=("$F") Ratios+=("$(ratio "$C" "$F")")
            if [[ -n $Before ]]; then Befores+=("$B") BeforeRatios+=("$(ratio "$B" "$F")"); fi
        done
        printf '%-10s %6d %10s %10s %8.2f' "$Screen" "$Slider" \
            "$(printf '%s\n' "${Consoles[@]}" | median)" "$(printf '%s\n' "${Floors[@]}" | median)" \
            "$(printf '%s\n' "${Ratios[@]}" | median)"
        [[ -z $Before ]] || printf ' %10s %8.2f' "$(printf '%s\n' "${Befores[@]}" | median)" \
            "$(printf '%s\n' "${BeforeRatios[@]}" | median)"
        echo
    done
done
