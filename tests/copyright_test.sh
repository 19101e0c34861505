#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# debian/copyright repeats LICENSE, as the machine-readable format wants
# for a licence Debian does not ship: its Expat paragraph, unindented and
# with "." for a blank line, is LICENSE's text after the copyright line,
# and the Copyright field of "Files: *" is LICENSE's copyright line.
# usage: copyright_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
copyright=$src/debian/copyright license=$src/LICENSE

# LICENSE: its title, a blank line, "Copyright (c) HOLDERS", a blank line,
# the text.
holders=$(sed -n 's/^Copyright (c) //p' "$license")
[[ -n $holders && $(grep -c '^Copyright (c) ' "$license") == 1 ]] ||
    { echo "FAIL: LICENSE has no single 'Copyright (c) ...' line"; exit 1; }
sed '1,/^Copyright (c) /d' "$license" | sed '/./,$!d' >"$work/license"
[[ -s $work/license ]] || { echo "FAIL: LICENSE has no text after its copyright line"; exit 1; }

grep -qx '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    { echo "FAIL: debian/copyright is not in the machine-readable format 1.0"; exit 1; }
field=$(awk '/^Files: \*$/ { files = 1; next } files && /^Copyright: / { sub(/^Copyright: /, ""); print; exit }' "$copyright")
[[ $field == "$holders" ]] ||
    { echo "FAIL: debian/copyright: 'Files: *' gives Copyright: '$field', LICENSE '$holders'"; exit 1; }

# The stand-alone License paragraph: "License: NAME" with no other field,
# its text the indented lines after it.
name=$(awk '/^Files: \*$/ { files = 1; next } files && /^License: / { print $2; exit }' "$copyright")
[[ -n $name ]] || { echo "FAIL: debian/copyright: 'Files: *' names no licence"; exit 1; }
awk -v name="$name" '
    $0 == "License: " name && previous == "" { inside = 1; found = 1; next }
    { previous = $0 }
    inside && /^ / { line = substr($0, 2); print (line == "." ? "" : line); next }
    inside { exit }
    END { exit !found }' "$copyright" >"$work/copyright" ||
    { echo "FAIL: debian/copyright has no stand-alone 'License: $name' paragraph"; exit 1; }
diff -u "$work/license" "$work/copyright" ||
    { echo "FAIL: debian/copyright's $name text (+) is not LICENSE's (-)"; exit 1; }
echo "debian/copyright: $holders, the $name text of LICENSE ($(wc -l <"$work/license") lines)"
