#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# For each build of the library's sources, merges the profiles its test
# runs wrote and fails unless every line of lib/ in it ran and every branch
# was taken both ways, counted per template instantiation. (Regions are
# not judged: clang 14 reports the discarded side of an if constexpr as
# a region never run.)
# usage: coverage_report.sh LLVM_PROFDATA LLVM_COV SOURCE_DIR PROFILE_DIR OBJECT [PROFILE_DIR OBJECT]...
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
profdata=$1 cov=$2 src=$3
shift 3
status=0
while [ $# -ge 2 ]; do
    profiles=$1 object=$2
    shift 2
    merged=$profiles/merged.profdata
    "$profdata" merge -sparse -o "$merged" "$profiles"/*.profraw
    echo "== $object"
    "$cov" report -instr-profile="$merged" "$object" "$src"/lib
    listing=$("$cov" show -instr-profile="$merged" "$object" -show-branches=count \
        -show-instantiations=true "$src"/lib)
    untaken=$(grep -E 'Branch \([0-9]+:[0-9]+\): \[(True: 0,|.*False: 0\])' <<<"$listing" || true)
    unrun=$(grep -E '^ *[0-9]+\| *0\|' <<<"$listing" || true)
    outcomes=$(grep -c 'Branch (' <<<"$listing" || true)
    if [ -n "$untaken$unrun" ]; then
        printf '%s\n' "$listing"
        echo "FAIL: in $object, branches never taken one way:"
        printf '%s\n' "$untaken"
        echo "FAIL: lines never run:"
        printf '%s\n' "$unrun"
        status=1
    elif [ "$outcomes" -eq 0 ]; then
        echo "FAIL: no branch of lib/ found in $object"
        status=1
    else
        echo "every line of lib/ ran; every branch went both ways in each instantiation ($outcomes branch records)"
    fi
done
exit $status
