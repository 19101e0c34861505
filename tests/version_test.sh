#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release the pages name is the header's VELKOR_VERSION: every X.Y.Z
# in the README, the install page and the man page (but the release the
# function first appeared in), and every shared library's file name in
# docs/. Each of the three must name it at least once, so that a page
# reworded away from the version is noticed. debian/changelog's latest
# entry is the header's release with a Debian revision (X.Y.Z-N), so that
# a bump of the header fails here until the changelog has its entry.
# usage: version_test.sh SOURCE_DIR
set -euo pipefail
src=$1
version=$(sed -n 's/^#define VELKOR_VERSION "\([0-9][0-9.]*\)"$/\1/p' "$src/include/velkor.h")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "FAIL: include/velkor.h: no VELKOR_VERSION \"X.Y.Z\""; exit 1; }
status=0
# check PAGE MENTIONS: MENTIONS is grep -on's "line:text", one a line.
check() {
    local page=$1 mentions=$2 line text
    while IFS=: read -r line text; do
        [[ $text =~ ([0-9]+\.[0-9]+\.[0-9]+)$ && ${BASH_REMATCH[1]} == "$version" ]] ||
            { echo "FAIL: $page:$line: $text, but include/velkor.h says $version"; status=1; }
    done <<<"$mentions"
}
for page in README.md docs/install.md man/velkor_strlset.3; do
    mentions=$(sed 's/first appeared in velkor [0-9.]*//' "$src/$page" | grep -onE '[0-9]+\.[0-9]+\.[0-9]+' || true)
    [[ -n $mentions ]] || { echo "FAIL: $page names no version X.Y.Z"; status=1; continue; }
    check "$page" "$mentions"
done
for page in "$src"/docs/*.md; do
    mentions=$(grep -onE 'libvelkor\.so\.[0-9]+\.[0-9]+\.[0-9]+' "$page" || true)
    [[ -z $mentions ]] || check "docs/${page##*/}" "$mentions"
done
# The first line of debian/changelog that is not a comment is its latest
# entry's heading: "velkor (VERSION) DISTRIBUTION; urgency=URGENCY".
heading=$(grep -m1 -v '^#' "$src/debian/changelog" || true)
if [[ $heading =~ ^velkor\ \(([^\)]+)\)\  ]]; then
    entry=${BASH_REMATCH[1]}
    [[ $entry == "$version"-+([0-9]) ]] ||
        { echo "FAIL: debian/changelog: the latest entry is $entry, but include/velkor.h says $version: add the entry $version-1"; status=1; }
else
    echo "FAIL: debian/changelog: '$heading' is no 'velkor (VERSION) ...' heading"; status=1
fi
[[ $status -eq 0 ]] && echo "every page and debian/changelog name release $version, the header's"
exit "$status"
