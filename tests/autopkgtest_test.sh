#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/tests, run by autopkgtest on this machine (its null testbed)
# against the source package and the .debs of UPLOAD_DIR, which it
# installs with the tests' Depends. All of it in a mount namespace of its
# own whose /usr, /etc and /var are overlays on this machine's: what it
# installs, and dpkg's and apt's state, go with the namespace.
# usage: autopkgtest_test.sh AUTOPKGTEST UNSHARE UPLOAD_DIR
set -euo pipefail
autopkgtest=$1 unshare=$2 upload=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
case $work in /usr/* | /etc/* | /var/*)
    echo "the scratch folder $work is inside a folder the overlays cover; set TMPDIR elsewhere"; exit 1 ;;
esac
dsc=("$upload"/*.dsc)
debs=("$upload"/*.deb)
[[ ${#dsc[@]} == 1 && -f ${dsc[0]} ]] || { echo "no one source package in $upload: ${dsc[*]}"; exit 1; }
[[ -f ${debs[0]} ]] || { echo "no .deb in $upload"; exit 1; }
for dir in usr etc var; do
    mkdir -p "$work/$dir/upper" "$work/$dir/work"
done
# shellcheck disable=SC2016
"$unshare" --mount --propagation private bash -euo pipefail -c '
    work=$1 autopkgtest=$2
    shift 2
    for dir in usr etc var; do
        mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$work/$dir/upper,workdir=$work/$dir/work" "/$dir"
    done
    "$autopkgtest" --output-dir="$work/out" "$@" -- null
' overlays "$work" "$autopkgtest" "${debs[@]}" "${dsc[0]}"
