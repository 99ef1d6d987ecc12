#!/usr/bin/env bash
# Starting the demo a second time while the first still runs leaves the first demo's device
# link in place, and the first demo takes it away when it ends.
#   RunTwiceTest.sh <devsim> <run-console.sh>
set -euo pipefail
Devsim=$1
Script=$2
Tmp=$(mktemp -d)
trap 'rm -rf "$Tmp"' EXIT

# A copy of the script in a scratch project, with a stand-in console that only waits.
mkdir -p "$Tmp/root/tools/devsim" "$Tmp/build/tools/devsim"
cp "$Script" "$Tmp/root/tools/"
ln -s "$Devsim" "$Tmp/build/tools/devsim/devsim"
echo "wait 1m" >"$Tmp/root/tools/devsim/demo.scenario"
printf '#!/bin/sh\nsleep "$CONSOLE_SECONDS"\n' >"$Tmp/build/vonterax"
chmod +x "$Tmp/build/vonterax"
Link="$Tmp/root/run/devsim"

fail() { echo "FAIL: $*" >&2; exit 1; }

CONSOLE_SECONDS=5 "$Tmp/root/tools/run-console.sh" "$Tmp/build" --simulator >/dev/null &
First=$!
for _ in $(seq 50); do [[ -e $Link ]] && break; sleep 0.1; done
[[ -e $Link ]] || fail "the first demo made no device link"
Device=$(readlink "$Link")

CONSOLE_SECONDS=1 "$Tmp/root/tools/run-console.sh" "$Tmp/build" --simulator >/dev/null
sleep 0.5 # whatever the second start left running has had its time to act on the link
[[ -e $Link ]] || fail "the second demo took the first demo's device link away"
[[ $(readlink "$Link") == "$Device" ]] || fail "the second demo replaced the first demo's device"

wait "$First"
for _ in $(seq 50); do [[ -L $Link ]] || break; sleep 0.1; done
[[ ! -L $Link ]] || fail "the first demo left its device link behind"
echo "ok"
