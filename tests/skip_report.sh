#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by ctest after every test run (CTEST_CUSTOM_POST_TEST, written to the
# build tree's CTestCustom.cmake by tests/checks.cmake): prints each check
# that the run just made skipped, with its reason, read from the run's
# Testing/Temporary/LastTest.log. A check is skipped where velkor_skip_test
# registered it (its output "skipped: REASON", matched by its skip
# expression) or where its program exited 77 (SKIP_RETURN_CODE), which
# each such program of the suite does after printing "SKIP: REASON" first.
# usage: skip_report.sh BUILD_DIR
set -euo pipefail
build=$1
# ctest writes the log of the run under way as LastTest.log.tmp and names
# it LastTest.log once this command has run.
log=$build/Testing/Temporary/LastTest.log.tmp
if [[ ! -f $log ]]; then
    echo "skip_report.sh: no $log, so no list of skipped checks"
    exit 0
fi
first=$(head -n 1 "$log")
[[ $first == "Start testing: "* ]] || { echo "skip_report.sh: $log does not start as ctest's log: $first"; exit 1; }
# No test ran (ctest -N, or a filter that matched none): nothing to list.
grep -q '^[0-9][0-9]*/[0-9][0-9]* Testing: ' "$log" || exit 0

skipped=$(awk '
    # One block per test: "N/M Testing: NAME", its output between the line
    # of dashes after "Output:" and "<end of output>", then its result.
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); reason = first_line = ""; state = "head"; next }
    state == "head" && /^Output:$/ { state = "dashes"; next }
    state == "dashes" { state = "output"; next }
    state == "output" && /^<end of output>$/ { state = "result"; next }
    state == "output" {
        if (reason == "" && (/^skipped: / || /^SKIP: /)) { reason = $0; sub(/^(skipped|SKIP): /, "", reason) }
        if (first_line == "") first_line = $0
        next
    }
    state == "result" && /^Skip regular expression found in output/ { print name "\t" reason; state = ""; next }
    state == "result" && /^Test Passed\.$/ {
        # Exit 77: ctest logs it as passed; the program said why first.
        if (first_line ~ /^SKIP: /) print name "\t" reason
        state = ""; next
    }
    state == "result" && /^Test Failed\.$/ { state = "" }
' "$log" | LC_ALL=C sort)

echo
if [[ -z $skipped ]]; then
    echo "No check was skipped."
    exit 0
fi
echo "Skipped checks ($(wc -l <<<"$skipped")), each with the reason it did not run here:"
while IFS=$'\t' read -r name reason; do
    echo "  $name: ${reason:-(no reason given)}"
done <<<"$skipped"
