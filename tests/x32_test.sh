#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library built for x32 by gcc and clang at every optimisation level,
# as its build compiles it, freestanding (x32's C library is not needed):
# the targets of tests/object_targets.txt used by "x32", at its levels;
# velkor_strlset and each form of the tests' table, each run by x32_sweep
# natively against the reference pass and under valgrind with its string
# fenced. The code must need no relocation, to be run where it is loaded;
# and it calls nothing and keeps within its level's budget, as
# tests/object_facts.sh reads them.
# usage: x32_test.sh SOURCE_DIR CMAKE X32_SWEEP VALGRIND [VALGRIND_OPTION...]
set -euo pipefail
src=$(cd "$1" && pwd) cmake=$2 sweep=$3 valgrind=$4
shift 4
valgrind_options=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# shellcheck source=object_facts.sh
. "$(dirname "$0")/object_facts.sh"
rows=$(target_rows x32)
read -r -a levels <<<"$(levels gnu | tr '\n' ' ')"
common=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti
    -fvisibility=hidden -I"$src/include" -I"$src/lib")

# Checks one build: its objects and each function in them; prints a line
# for each and FAIL lines for what is wrong.
check_build() {
    local name=$1 level=$2 dir=$3 facts source object symbols relocations function offset result problems size
    local -a cxx
    read -r -a cxx <<<"$4"
    local compiler="$name"
    mkdir -p "$dir"
    read -r -a facts <<<"$("$cmake" -DFLAGS="$4 $level" -P "$src/cmake/flag_facts.cmake")"
    for source in velkor_strlset form_table; do
        object=$dir/$source.o
        if ! "${cxx[@]}" "${common[@]}" "$level" "${facts[@]}" -c "$src/lib/$source.cpp" -o "$object" 2>"$dir/errors"; then
            echo "FAIL $compiler $level: $source.cpp does not compile: $(head -3 "$dir/errors")"
            continue
        fi
        relocations=$(readelf -rW "$object")
        if grep -q "Relocation section '.rela.text" <<<"$relocations"; then
            echo "FAIL $compiler $level: $source's code needs relocations: $(grep -A3 '.rela.text' <<<"$relocations")"
            continue
        fi
        objcopy -O binary --only-section=.text "$object" "$dir/$source.text"
        symbols=$(nm "$object")
        grep -q ' T velkor_strlset' <<<"$symbols" || { echo "FAIL $compiler $level: no fill in $source.o"; continue; }
        while read -r offset _ function; do
            problems=$(calls_out "$object" "$function")
            [ -z "$problems" ] || { echo "FAIL $compiler $level $function calls out: $(tr '\n' ';' <<<"$problems")"; continue; }
            size=$(code_size "$object" "$function")
            [ "$size" -le "$(code_budget "$level")" ] ||
                { echo "FAIL $compiler $level $function is $size bytes of code, more than $(code_budget "$level")"; continue; }
            if result=$("$sweep" "$dir/$source.text" "0x$offset" 2>&1) &&
                result=$result$'\n'$("$valgrind" "${valgrind_options[@]}" "$sweep" "$dir/$source.text" "0x$offset" 2>&1); then
                echo "ok   $compiler $level $function"
            else
                echo "FAIL $compiler $level $function:"
                head -20 <<<"$result"
            fi
        done < <(awk '$2 == "T" && $3 ~ /^velkor_strlset/' <<<"$symbols")
    done
}

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
index=0
while IFS=$'\t' read -r name _uses triple compiler _fast flags; do
    IFS='|' read -r cxx nm objdump readelf <<<"$(row_tools "$compiler" "$triple")"
    for tool in "${cxx%% *}" "$nm" "$objdump" "$readelf"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool not found, for $name"; exit 1; }
    done
    binutils "$nm" "$objdump" "$readelf"
    for level in "${levels[@]}"; do
        index=$((index + 1))
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        check_build "$name" "$level" "$work/$index" "$cxx $flags" >"$work/$index.out" &
    done
done <<<"$rows"
wait
for build in $(seq "$index"); do cat "$work/$build.out"; done
if grep -q '^FAIL' "$work"/*.out; then
    exit 1
fi
echo "x32 passed: $(grep -c '^ok' "$work"/*.out | awk -F: '{ n += $2 } END { print n }') fills of $(cut -f1 <<<"$rows" | tr '\n' ' ')at ${levels[*]}"
