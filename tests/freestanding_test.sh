#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library's source compiled freestanding for a bare-metal CPU refers to
# no other code: nm -u prints nothing, for the form each optimisation level
# picks and for each form the CPU can run, at -O2, -Os and -O0; a block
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
for form in "" -DVELKOR_FORM=VELKOR_FORM_PLAIN -DVELKOR_FORM=VELKOR_FORM_ALIGNED; do
    for level in -O2 -Os -O0; do
        if [[ $form == *ALIGNED && $level != -O2 ]]; then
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
            continue
        fi
        "$cxx" "$@" -std=c++20 -ffreestanding -fno-exceptions -fno-rtti $level $form \
            -I"$src/include" -c "$src/lib/velkor_strlset.cpp" -o "$work/o.o"
        symbols=$("$nm" "$work/o.o")
        grep -q ' T velkor_strlset$' <<<"$symbols" || { echo "FAIL $level $form: nm lists no velkor_strlset"; exit 1; }
        undefined_symbols=$("$nm" -u "$work/o.o")
        undefined=$(awk 'NF { printf "%s ", $NF }' <<<"$undefined_symbols")
        if [[ -n $undefined ]]; then
            echo "FAIL $level ${form:-(default form)}: refers to $undefined"
            status=1
        else
            echo "ok   $level ${form:-(default form)}: no undefined symbol"
        fi
    done
done
exit $status
