#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A block of a page that a script writes, between two marker lines:
#   <!-- begin generated: NAME (by SCRIPT) -->
#   ...
#   <!-- end generated: NAME -->
# usage: generated_block.sh get FILE NAME   prints the block's lines
#        generated_block.sh set FILE NAME   replaces them with stdin
# Either fails unless FILE holds each marker exactly once, in that order.
set -euo pipefail
[ $# -eq 3 ] && [[ $1 == get || $1 == set ]] || {
    echo "usage: $0 get|set FILE NAME" >&2
    exit 2
}
action=$1 file=$2 name=$3
tmp=
trap 'rm -f "$tmp"' EXIT

begin="<!-- begin generated: $name (by "
end="<!-- end generated: $name -->"
begins=$(grep -cF -- "$begin" "$file" || true)
ends=$(grep -cxF -- "$end" "$file" || true)
if [ "$begins" != 1 ] || [ "$ends" != 1 ]; then
    echo "$file: needs one line starting '$begin' and one '$end'; has $begins and $ends" >&2
    exit 1
fi

# state: 0 before the block, 1 inside it, 2 after it.
if [ "$action" = get ]; then
    awk -v begin="$begin" -v end="$end" '
        state == 1 && $0 == end { state = 2 }
        state == 1 { print }
        index($0, begin) == 1 && state == 0 { state = 1 }
        END { exit state == 2 ? 0 : 1 }' "$file" || {
        echo "$file: the end marker of $name comes before its begin marker" >&2
        exit 1
    }
    exit 0
fi
tmp=$(mktemp)
awk -v begin="$begin" -v end="$end" -v new=/dev/stdin '
    state == 1 && $0 == end { while ((getline line < new) > 0) print line; state = 2 }
    state != 1 { print }
    index($0, begin) == 1 && state == 0 { state = 1 }
    END { exit state == 2 ? 0 : 1 }' "$file" >"$tmp" || {
    echo "$file: the end marker of $name comes before its begin marker" >&2
    exit 1
}
# Written over, not moved: the page keeps its mode.
cat "$tmp" >"$file"
