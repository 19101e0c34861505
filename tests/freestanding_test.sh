#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's source compiled freestanding for a bare-metal CPU at -O2,
# -Os and -O0 refers to no other code: nm -u prints nothing (a Debug
# build's assertion aside).
# usage: freestanding_test.sh CXX NM SOURCE_DIR FLAGS...
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
cxx=$1 nm=$2 src=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
status=0
for level in -O2 -Os -O0 "-O0 -DVELKOR_DEBUG"; do
    read -ra level_options <<<"$level"
    "$cxx" "$@" -std=c++20 -ffreestanding -fno-exceptions -fno-rtti "${level_options[@]}" -I"$src/include" -c "$src/lib/velkor_strlset.cpp" -o "$work/o.o"
    symbols=$("$nm" -u "$work/o.o")
    undefined=$(awk 'NF { printf "%s ", $NF }' <<<"$symbols")
    case "$level" in *VELKOR_DEBUG*) undefined=$(printf '%s' "$undefined" | sed 's/__assert_func //') ;; esac
    if [ -n "$undefined" ]; then
        echo "FAIL $level: refers to $undefined"
        status=1
    else
        echo "ok   $level: no undefined symbol"
    fi
done
exit $status
