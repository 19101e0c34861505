#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Traces every load and store of velkor_strlset as compiled, under
# valgrind's lackey, in programs built from trace_calls.c, and checks each
# call: str[0..len-1] stored exactly once and str[len] exactly once (also
# where it already held the NUL), no other byte of the arena stored, no
# store outside it but to the call's own stack; str[0..len-1] read exactly
# once, str[len] at most once and once where the old terminator ends the
# string, nothing else in the arena read. The program checks the results
# and every byte of the arena in a run of its own, without valgrind, so
# that "stored once" also says with what.
# Usage: trace_writes.sh VALGRIND PROGRAM [FORM]: the program calls the
# form named, or velkor_strlset without one.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 VALGRIND PROGRAM [FORM]" >&2
    exit 2
fi
valgrind=$1
program=$2
form_argument=("${@:3}")

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Stores below the caller's frame, within this reach, are the call's own
# frame and its return address: generous, as every build's frame stays
# within 1 KiB (tests/check_objects.sh compile). The deepest is reported.
stack_reach=65536
hex='0x[0-9a-f]+'
status=0
for form in "${3:-$(basename "$program")}"; do
    # Natively first: the calls' results and every byte they leave; a form
    # that does not run in this build is skipped (77, the program's reason).
    cases_status=0
    "$program" --cases "${form_argument[@]}" >"$tmp/cases" 2>"$tmp/errors" || cases_status=$?
    if [ "$cases_status" -eq 77 ]; then
        cat "$tmp/cases"
        exit 77
    elif [ "$cases_status" -ne 0 ]; then
        echo "$form: FAILED: wrong results:"
        cat "$tmp/errors"
        status=1
    fi
    calls=$(wc -l <"$tmp/cases")
    if [ "$calls" -eq 0 ] || grep -qvE '^[0-9]+ [0-9]+ [01] length=[0-9]+ size=[0-9]+ fill=[0-9]+$' "$tmp/cases"; then
        echo "$form: the program's table is not the one this script reads: $(head -1 "$tmp/cases")"
        exit 1
    fi

    # Optimisation level 0 keeps loads whose value is unused, which
    # valgrind would otherwise drop from the trace. Lackey writes one line
    # per instruction ("I"), load (" L"), store (" S") and load-and-store
    # (" M"), each with a hexadecimal address and a decimal size; the
    # instructions' lines are not needed.
    started=$SECONDS
    run_status=0
    "$valgrind" --tool=lackey --trace-mem=yes --basic-counts=no --vex-iropt-level=0 \
        --log-fd=3 "$program" "${form_argument[@]}" 3>&1 >"$tmp/run" 2>"$tmp/errors" |
        grep -v '^I ' >"$tmp/trace" || run_status=$?
    if [ "$run_status" -ne 0 ] || [ -s "$tmp/errors" ]; then
        echo "$form: FAILED: the traced run or valgrind stopped with status $run_status:"
        cat "$tmp/errors"
        status=1
    fi
    if ! grep -q '^==[0-9]*== Lackey' "$tmp/trace" || ! grep -q '^ S [0-9a-f]*,[0-9]*$' "$tmp/trace"; then
        echo "$form: lackey's output is not the trace this script reads:"
        head -20 "$tmp/trace"
        exit 1
    fi
    word1="" arena="" arena_size="" word2="" begins="" word3="" ends="" word4="" frame=""
    read -r word1 arena arena_size word2 begins word3 ends word4 frame <"$tmp/run" || true
    if [ "$word1 $word2 $word3 $word4" != "arena begins ends frame" ] ||
       ! [[ $arena =~ ^$hex$ && $begins =~ ^$hex$ && $ends =~ ^$hex$ && $frame =~ ^$hex$ &&
            $arena_size =~ ^[0-9]+$ ]]; then
        echo "$form: the program's first line is not the layout this script reads: $(head -1 "$tmp/run")"
        exit 1
    fi

    if ! awk -v form="$form" -v arena="$arena" -v arena_size="$arena_size" -v begins="$begins" \
             -v ends="$ends" -v frame="$frame" -v stack_reach="$stack_reach" -v calls="$calls" \
             -v stack_file="$tmp/stack" '
        # By hand: not every awk reads hexadecimal, and none has to.
        function hex(text,   i, value) {
            sub(/^0x/, "", text)
            value = 0
            for (i = 1; i <= length(text); i++)
                value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        # One line for each of the first faults, then a count of the calls
        # with each kind of fault.
        function fail(kind, detail) {
            if (!(k in failed)) {
                failed[k] = 1
                failures++
            }
            if (!((k, kind) in counted)) {
                counted[k, kind] = 1
                if (!(kind in tally))
                    kinds[++kind_count] = kind
                tally[kind]++
            }
            if (++messages <= 10)
                printf "%s: call %d (%s, terminator at %d): %s%s\n", form, k + 1, what[k], len[k], kind, detail
        }
        function check(   p, n) {
            n = len[k]
            for (p in stored)
                if (p + 0 < 0 || p + 0 > n)
                    fail("stored outside str[0..len]", ": str[" p "]")
                else if (stored[p] > 1)
                    fail(p + 0 == n ? "stored the terminator more than once" : "stored a byte more than once",
                         ": str[" p "], " stored[p] " times")
            for (p = 0; p <= n; p++)
                if (!(p in stored))
                    fail(p == n ? "never stored the terminator" : "never stored a byte", ": str[" p "]")
            for (p in loaded)
                if (p + 0 < 0 || p + 0 > n)
                    fail("read outside str[0..len]", ": str[" p "]")
                else if (loaded[p] > 1)
                    fail("read a byte more than once", ": str[" p "], " loaded[p] " times")
            for (p = 0; p < n; p++)
                if (!(p in loaded))
                    fail("stored a byte it never read", ": str[" p "]")
            if (must_read[k] && !(n in loaded))
                fail("never read the old terminator", ": str[" n "]")
        }
        FNR == NR {
            offset[NR - 1] = $1
            len[NR - 1] = $2
            must_read[NR - 1] = $3
            what[NR - 1] = $4 " " $5 " " $6
            next
        }
        FNR == 1 {
            arena = hex(arena); frame = hex(frame)
            sub(/^0x0*/, "", begins); sub(/^0x0*/, "", ends)
            k = 0
            open = 0
        }
        # The lines of valgrind itself, and its notes on debugging information.
        /^==[0-9]+==/ || /^### / { next }
        !/^ [LSM] [0-9a-f]+,[0-9]+$/ {
            printf "%s: a line of the trace this script cannot read: %s\n", form, $0
            broken = 1
            exit 1
        }
        {
            kind = $1
            split($2, field, ",")
            digits = field[1]
            sub(/^0+/, "", digits)
            size = field[2] + 0
        }
        kind == "S" && digits == begins {
            if (open) {
                printf "%s: call %d began before the one before it ended\n", form, k + 1
                broken = 1
                exit 1
            }
            open = 1
            delete stored
            delete loaded
            next
        }
        kind == "S" && digits == ends {
            if (!open) {
                printf "%s: a call ended that had not begun\n", form
                broken = 1
                exit 1
            }
            check()
            open = 0
            k++
            next
        }
        !open { next }
        { address = hex(digits) }
        address + size > arena && address < arena + arena_size {
            str = arena + offset[k]
            for (byte = address; byte < address + size; byte++) {
                if (kind != "S")
                    loaded[byte - str]++
                if (kind != "L")
                    stored[byte - str]++
            }
            next
        }
        kind != "L" && address >= frame - stack_reach && address + size <= frame {
            if (frame - address > deepest)
                deepest = frame - address
            next
        }
        kind != "L" {
            fail("stored outside the arena and the call stack", sprintf(": %d bytes at 0x%s", size, field[1]))
        }
        END {
            if (broken)
                exit 1
            if (open || k != calls) {
                printf "%s: the trace holds %d whole calls, the program made %d\n", form, k, calls
                exit 1
            }
            if (failures) {
                for (i = 1; i <= kind_count; i++)
                    printf "%s: %s: %d calls\n", form, kinds[i], tally[kinds[i]]
                printf "%s: FAILED: %d of %d calls\n", form, failures, calls
                exit 1
            }
            print deepest + 0 >stack_file
        }' "$tmp/cases" "$tmp/trace"; then
        status=1
        continue
    fi
    # The trace is read even after wrong results, so that it says which
    # bytes the calls touched; the summary is only for a clean run.
    [ "$status" -eq 0 ] || continue
    depth=$(cat "$tmp/stack")
    if [ "$depth" -eq 0 ]; then
        stack="no store to the stack"
    else
        stack="stack stores down to $depth bytes below the caller's frame"
    fi
    echo "$form: $calls calls: str[0..len] each stored once, the terminator included; str[0..len-1] each read once, str[len] at most once; nothing else touched; $stack ($((SECONDS - started)) s)"
done
exit $status
