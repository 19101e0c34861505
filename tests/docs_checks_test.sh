#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every check of a build is described in the testing page: its name in
# backquotes, or a form's check with the form written <form>
# (valgrind_fenced_sweep_<form>). A check added without its line fails
# here, naming it.
# usage: docs_checks_test.sh TESTING_MD CHECK_NAMES FORMS_TXT
set -euo pipefail
page=$1 names=$2 forms_file=$3
for file in "$page" "$names" "$forms_file"; do
    [ -s "$file" ] || { echo "FAIL: $file is missing or empty"; exit 1; }
done
read -r -a forms <<<"$(awk '!/^#/ && NF == 2 { print $1 }' "$forms_file" | tr '\n' ' ')"
[ ${#forms[@]} -gt 0 ] || { echo "FAIL: $forms_file lists no form"; exit 1; }
documented() {
    local name=$1 form
    grep -qF "\`$name\`" "$page" && return 0
    for form in "${forms[@]}"; do
        [[ $name == *"$form"* ]] && grep -qF "\`${name/$form/<form>}\`" "$page" && return 0
    done
    return 1
}
missing=() count=0
while read -r name; do
    [ -n "$name" ] || continue
    count=$((count + 1))
    documented "$name" || missing+=("$name")
done <"$names"
[ $count -gt 0 ] || { echo "FAIL: $names names no check"; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: ${page##*/} does not describe these checks; add a line for each to its tables:"
    printf '  %s\n' "${missing[@]}"
    exit 1
fi
echo "every one of the $count checks of this build is described in ${page##*/}"
