#!/usr/bin/env bash
# Prepares a working directory (run/) with the shipped settings and language files and starts
# the console there; with --simulator a simulated device is attached on a pseudo-terminal.
set -euo pipefail
Build=$(cd "$1" && pwd)
shift
Root=$(cd "$(dirname "$0")/.." && pwd)
Work="$Root/run"
mkdir -p -m 700 "$Work/data" # cards and treatments are the owner's alone
for File in "$Root"/resources/*.ini "$Root"/resources/*.lng; do
    [[ -e $File ]] || continue
    [[ -e $Work/$(basename "$File") ]] || cp "$File" "$Work/"
done

Simulator=""
if [[ ${1:-} == --simulator ]]; then
    if [[ ! -x $Build/tools/devsim/devsim ]]; then
        echo "The device simulator is not built yet." >&2
        exit 1
    fi
    Link="$Work/devsim"
    if [[ -e $Link ]]; then
        # A demo started before still runs its device there: share it rather than take its
        # link away (this console then hands over to the one already running).
        echo "The demo device of an earlier start is still running."
    else
        "$Build/tools/devsim/devsim" --link "$Link" "$Root/tools/devsim/demo.scenario" &
        Simulator=$!
        trap 'kill $Simulator 2>/dev/null || true' EXIT
        for _ in $(seq 50); do [[ -e $Link ]] && break; sleep 0.1; done
    fi
    export VONTERAX_PORTS="$Link${VONTERAX_PORTS:+:$VONTERAX_PORTS}"
    echo "Simulated device on $Link"
fi

if [[ ! -x $Build/vonterax ]]; then
    echo "The console is not built yet: only the platform layer and the tools exist so far."
    if [[ -n $Simulator ]]; then
        echo "The simulator runs on $VONTERAX_PORTS; press Ctrl+C to stop it."
        wait "$Simulator"
    fi
    exit 0
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found: starting the console on the offscreen platform."
    export QT_QPA_PLATFORM=offscreen
fi
cd "$Work"
"$Build/vonterax"
