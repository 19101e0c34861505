#!/bin/sh
# Checks the built shared library as a linker and loader see it: its only
# export, its soname, its dependencies, and machine code
# that calls nothing (a byte loop can compile into a memset call).
# usage: check_library.sh LIBRARY NM OBJDUMP READELF
set -eu
lib=$1 nm=$2 objdump=$3 readelf=$4
status=0
fail() { echo "FAIL: $*"; status=1; }

exports=$("$nm" -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
[ "$exports" = "velkor_strlset" ] || fail "exports are not just velkor_strlset: $exports"

soname=$("$readelf" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libvelkor.so.1" ] || fail "soname is '$soname'"

needed=$("$readelf" -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
case "$needed" in *libstdc++*|*libgcc_s*) fail "depends on the C++ runtime: $needed" ;; esac

code=$("$objdump" -d --no-show-raw-insn --disassemble=velkor_strlset "$lib" |
    sed -n '/<velkor_strlset>:/,$p')
[ -n "$code" ] || fail "no machine code found for velkor_strlset"
# call/jmp through the PLT, or any call instruction of x86, Arm or IBM Z.
calls=$(printf '%s\n' "$code" | grep -E '@plt|[[:space:]](call|callq|bl|blr|brasl|basr|bras)[[:space:]]' || true)
[ -z "$calls" ] || fail "velkor_strlset calls out:
$calls"

[ $status = 0 ] && echo "library checks passed: exports only velkor_strlset, soname $soname, no calls"
exit $status
