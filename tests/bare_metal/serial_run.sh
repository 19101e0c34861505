#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the bare-metal runner on a machine that has no exit
# (qemu-system-avr) or whose exit says nothing of the result (mspdebug),
# for at most SECONDS: it passes once the line "bare-metal suite passed"
# appears, and fails at "bare-metal suite FAILED", at the machine's end
# without either, or when the time is up. The machine is stopped by its
# pid as soon as one of the lines is there; its output is shown.
# usage: serial_run.sh SECONDS COMMAND...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SECONDS COMMAND..." >&2; exit 2; }
seconds=$1
shift
out=$(mktemp)
pid=
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -f "$out"
}
trap cleanup EXIT

timeout "$seconds" "$@" </dev/null >"$out" 2>&1 &
pid=$!
result=
while [ -z "$result" ]; do
    running=true
    kill -0 "$pid" 2>/dev/null || running=false
    if grep -q '^bare-metal suite passed' "$out"; then
        result=passed
    elif grep -q '^bare-metal suite FAILED' "$out"; then
        result=FAILED
    elif ! $running; then
        result="ended, or ran out of its $seconds s, without the last line"
    else
        sleep 0.2
    fi
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
cat "$out"
[ "$result" = passed ] || { echo "the run $result"; exit 1; }
