#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The man page renders, at 80 columns in UTF-8, without a warning from man
# or groff: fails on any message on the standard error, and on man's own
# failure. man's seccomp sandbox is off: the page is our own, and the
# sandbox refuses the calls a preloaded library makes, such as libfaketime's
# under reprotest's time variation, which then stops man's pipeline.
# usage: man_page_test.sh MAN PAGE
set -euo pipefail
man=$1 page=$2
status=0
messages=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 "$man" --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || status=$?
if [[ -n $messages || $status -ne 0 ]]; then
    printf '%s\n' "$messages"
    echo "FAIL: $page: man's messages above, exit status $status"
    exit 1
fi
echo "man page renders without a warning: $page"
