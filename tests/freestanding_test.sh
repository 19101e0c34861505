#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's sources compiled freestanding for a bare-metal CPU refer
# to no other code: nm -u prints nothing, for the form each optimisation
# level picks (lib/velkor_strlset.cpp) and for every form of the table
# that builds there (lib/form_table.cpp), at -O2, -Os and -O0; a block
# form forced at -Os or -O0 is refused, naming the plain form.
# usage: freestanding_test.sh CXX NM SOURCE_DIR FLAGS...
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
cxx=$1 nm=$2 src=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
status=0
for source in velkor_strlset form_table; do
    for level in -O2 -Os -O0; do
        "$cxx" "$@" -std=c++20 -ffreestanding -fno-exceptions -fno-rtti $level \
            -I"$src/include" -c "$src/lib/$source.cpp" -o "$work/o.o"
        symbols=$("$nm" "$work/o.o")
        functions=$(awk '$2 == "T" && $3 ~ /^velkor_strlset/ { printf "%s ", $3 }' <<<"$symbols")
        [[ -n $functions ]] || { echo "FAIL $level $source: nm lists no velkor_strlset function"; exit 1; }
        undefined_symbols=$("$nm" -u "$work/o.o")
        undefined=$(awk 'NF { printf "%s ", $NF }' <<<"$undefined_symbols")
        if [[ -n $undefined ]]; then
            echo "FAIL $level $source ($functions): refers to $undefined"
            status=1
        else
            echo "ok   $level $source ($functions): no undefined symbol"
        fi
    done
done
for level in -Os -O0; do
    form=-DVELKOR_FORM=VELKOR_FORM_ALIGNED
    if "$cxx" "$@" -std=c++20 -ffreestanding $level $form -I"$src/include" \
        -c "$src/lib/velkor_strlset.cpp" -o "$work/o.o" 2>"$work/errors"; then
        echo "FAIL $level $form: built, not refused"
        status=1
    elif grep -q 'error: #error "VELKOR_FORM: .*VELKOR_FORM_PLAIN' "$work/errors"; then
        echo "ok   $level $form: refused, naming the plain form"
    else
        cat "$work/errors"
        echo "FAIL $level $form: failed, not refused with the plain form named"
        status=1
    fi
done
exit $status
