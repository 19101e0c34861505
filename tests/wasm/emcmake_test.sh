#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An Emscripten user's build, as emcmake makes it with the default options
# (a shared build, which Emscripten has not): configure warns of nothing,
# the install holds one library, the archive, and a package in which the
# C99 consumer of tests/consumer finds and links velkor::velkor; the
# consumer then runs under Node.
# usage: emcmake_test.sh SOURCE_DIR EMCMAKE CMAKE NODE
set -euo pipefail
src=$1 emcmake=$2 cmake=$3 node=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# configure NAME ARG...: emcmake's configure, failing on any CMake warning.
configure() {
    local name=$1
    shift
    if ! "$emcmake" "$cmake" -G Ninja "$@" >"$work/$name.log" 2>&1; then
        cat "$work/$name.log"
        echo "FAIL: configuring the $name failed" >&2
        exit 1
    fi
    if grep -q "CMake Warning" "$work/$name.log"; then
        cat "$work/$name.log"
        echo "FAIL: configuring the $name warned" >&2
        exit 1
    fi
}

configure library -S "$src" -B "$work/library" -DCMAKE_INSTALL_PREFIX="$work/prefix"
"$cmake" --build "$work/library" >/dev/null
"$cmake" --install "$work/library" >/dev/null

libraries=$(cd "$work/prefix" && find . -name 'libvelkor*' | sort)
[ -n "$libraries" ] || { echo "FAIL: no library installed" >&2; exit 1; }
if [[ $libraries != "./lib/libvelkor.a" ]]; then
    echo "FAIL: the install holds$(printf ' %s' $libraries), not the archive alone" >&2
    exit 1
fi
package=$work/prefix/lib/cmake/velkor
if [ -e "$package/velkor-shared-targets.cmake" ] || [ ! -e "$package/velkor-static-targets.cmake" ]; then
    echo "FAIL: the package exports $(ls "$package"), not the archive alone" >&2
    exit 1
fi
echo "installed: lib/libvelkor.a, the package exporting velkor::velkor_static"

# Emscripten finds packages only under its sysroot and the roots given.
configure consumer -S "$src/tests/consumer" -B "$work/consumer" -DCMAKE_FIND_ROOT_PATH="$work/prefix"
"$cmake" --build "$work/consumer" >/dev/null
output=$("$node" --no-experimental-fetch "$work/consumer/consumer.js")
echo "$output"
[[ $output == *"consumer: all documented cases passed"* ]] || { echo "FAIL: the consumer did not pass" >&2; exit 1; }
