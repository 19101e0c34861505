#!/bin/sh
# SPDX-License-Identifier: MIT
# Applies each patch in tests/mutants to a copy of the sources, builds it
# optimised and unoptimised (the two forms of the function), and runs the
# suite on both, and the AddressSanitizer checks on an optimised clang
# build. A mutant must make some check fail; the script prints the checks
# that caught it, with the first message that names a byte, and fails if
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
configs="RelWithDebInfo Debug asan"
configure() {
    case $1 in
    asan) set -- "$1" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_SANITIZE=address ;;
    *) set -- "$1" -DCMAKE_BUILD_TYPE="$1" ;;
    esac
    dir=$1
    shift
    cmake -S "$work/src" -B "$work/$dir" -G Ninja "$@" \
        -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_EXAMPLES=OFF >/dev/null
}
for config in $configs; do
    configure $config
done

# build CONFIG: the asan build needs only the programs it runs.
build() {
    case $1 in
    asan) cmake --build "$work/$1" -j "$jobs" --target exact_heap fenced_sweep ;;
    *) cmake --build "$work/$1" -j "$jobs" ;;
    esac
}

# run_suite CONFIG: prints the names of the tests that failed; the log
# keeps their output.
run_suite() {
    case $1 in
    asan) set -- "$1" -R '^asan_' ;;
    *) set -- "$1" -E '^install$' ;;
    esac
    ctest --test-dir "$work/$1" -j "$jobs" "$2" "$3" --timeout 300 --output-on-failure \
        >"$work/$1.log" 2>&1 || true
    awk -v config="$1" '/The following tests FAILED:/ { failed = 1; next }
        failed && /^[[:space:]]*[0-9]+ - / { print config, $3 }' "$work/$1.log"
}

for config in $configs; do
    build $config >/dev/null
    failed=$(run_suite $config)
    [ -z "$failed" ] || { echo "the unmutated suite fails: $failed"; exit 1; }
done

status=0
for patch in "$@"; do
    name=$(basename "$patch" .patch)
    patch -s -d "$work/src" -p1 <"$patch"
    caught="" evidence=""
    nl='
'

    for config in $configs; do
        if ! build $config >"$work/build.log" 2>&1; then
            cat "$work/build.log"
            echo "ERROR: mutant $name does not build"
            exit 1
        fi
        failed=$(run_suite $config | tr '\n' ' ')
        caught="$caught$failed"
        [ -z "$failed" ] ||
            evidence="$evidence$(grep -m 1 -E '^(stray |touched |first difference|FAIL)' "$work/$config.log" |
                sed "s/^/         $config: /")$nl"
    done
    patch -s -R -d "$work/src" -p1 <"$patch"
    if [ -n "$caught" ]; then
        echo "killed   $name: $caught"
        printf '%s' "$evidence" | grep . || true
    else
        echo "SURVIVED $name: $(sed -n 's/^Mutant: //p' "$patch")"
        status=1
    fi
done
exit $status
