#!/bin/sh
# SPDX-License-Identifier: MIT
# Applies each patch in tests/mutants to a copy of the sources, builds it
# optimised and unoptimised (the two forms of the function), and runs the
# suite on both. A mutant must make some check fail; the script fails if
# any mutant survives or does not build.
# usage: tests/mutants.sh [PATCH...]
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$src"/tests/mutants/*.patch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

mkdir "$work/src"
(cd "$src" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$work/src" && tar -xf -)
for config in RelWithDebInfo Debug; do
    cmake -S "$work/src" -B "$work/$config" -G Ninja -DCMAKE_BUILD_TYPE=$config \
        -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_EXAMPLES=OFF >/dev/null
    cmake --build "$work/$config" -j "$jobs" >/dev/null
done

# run_suite CONFIG: prints the names of the tests that failed.
run_suite() {
    ctest --test-dir "$work/$1" -j "$jobs" -E '^install$' --timeout 300 2>&1 |
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (.*)$/\1/p' | sed "s/^/$1 /"
}

for config in RelWithDebInfo Debug; do
    failed=$(run_suite $config)
    [ -z "$failed" ] || { echo "the unmutated suite fails: $failed"; exit 1; }
done

status=0
for patch in "$@"; do
    name=$(basename "$patch" .patch)
    patch -s -d "$work/src" -p1 <"$patch"
    caught=""
    for config in RelWithDebInfo Debug; do
        if ! cmake --build "$work/$config" -j "$jobs" >"$work/build.log" 2>&1; then
            cat "$work/build.log"
            echo "ERROR: mutant $name does not build"
            exit 1
        fi
        caught="$caught$(run_suite $config | tr '\n' ' ')"
    done
    patch -s -R -d "$work/src" -p1 <"$patch"
    if [ -n "$caught" ]; then
        echo "killed   $name: $caught"
    else
        echo "SURVIVED $name: $(sed -n 's/^Mutant: //p' "$patch")"
        status=1
    fi
done
exit $status
