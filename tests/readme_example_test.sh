#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's example is a piece of examples/mask.c as it stands, and the
# output the README shows is what the program prints: each is the fenced
# block that follows its marker line in README.md.
# usage: readme_example_test.sh README SOURCE PROGRAM
set -euo pipefail
readme=$1 source=$2 program=$3
code_marker='<!-- from examples/mask.c; tests/readme_example_test.sh checks it -->'
output_marker='<!-- what examples/mask prints; tests/readme_example_test.sh checks it -->'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*"
    exit 1
}

# Prints the fenced block on the lines right after the line MARKER; fails
# when the marker is missing or no fence follows it.
block_after() {
    awk -v marker="$1" '
        state == 0 && $0 == marker { state = 1; next }
        state == 1 && /^```/ { state = 2; next }
        state == 1 { exit 1 }
        state == 2 && /^```/ { state = 3; exit }
        state == 2 { print }
        END { exit state == 3 ? 0 : 1 }' "$readme"
}

block_after "$code_marker" > "$work/code" || fail "$readme has no fenced block right after '$code_marker'"
block_after "$output_marker" > "$work/expected" || fail "$readme has no fenced block right after '$output_marker'"
[ -s "$work/code" ] || fail "the README's example is empty"
[ -s "$work/expected" ] || fail "the README's output is empty"

# The same lines in the same order; only their indentation may differ.
unindented() { sed 's/^[[:space:]]*//' "$1"; }
excerpt=$(unindented "$work/code")
whole=$(unindented "$source")
[[ $whole == *"$excerpt"* ]] || fail "the README's example is not a piece of $source; it shows:
$(cat "$work/code")"

"$program" > "$work/printed" || fail "$program exited with status $?"
diff -u --label README.md --label "$program" "$work/expected" "$work/printed" ||
    fail "the README's output is not what $program prints (diff above)"
echo "the README's example is in $source, and its output is what $program prints"
