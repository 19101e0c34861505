#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What velkor_strlset costs on each Linux target: the size of its code with
# gcc at -O2 and -Os and with clang at -O2, and the instructions one call
# executes, gcc -O2, at each of a few lengths: the mean over start offsets
# 0..15, with room to spare (size SIZE_MAX). The objects are those of
# tests/check_objects.sh's sizes mode, which compiles lib/velkor_strlset.cpp
# of this tree with the options a build of it lists (library_options.txt,
# which cmake/library.cmake writes), checks that each calls nothing, is
# marked and stays within its level's budgets (tests/object_targets.txt),
# and sizes it; the driver runs the gcc -O2 object it made. On aarch64,
# where gcc ships the aligned form, it also counts the unaligned one
# against it (tools/insn_count_unaligned.cpp, which sizes --forms
# compiles), at the lengths cost() says.
#
# How calls are counted: tools/insn_count_driver.c makes each call, right
# after a call to next_call_counted(), and runs under qemu-user with the
# log of every translated block's instructions (-d in_asm) and of every
# block it executes (-d exec), block chaining off (-d nochain) so that no
# block runs unlogged, both kept to the two functions (-dfilter). A call's
# count is the sum, over the blocks it executed, of each block's
# instructions. Unlike single-stepping (gdb's stepi, qemu's -singlestep),
# this counts a MIPS branch and its delay slot as two instructions, and it
# takes seconds, not minutes. The driver is linked dynamically, not PIE,
# and runs on the target's Debian libraries (QEMU_LD_PREFIX): some qemu
# programs crash on static ones (Debian 12's qemu-alpha).
#
# usage: tools/insn_count.sh OPTIONS_TXT [TARGET...]
#        tools/insn_count.sh OPTIONS_TXT --check
#                                        fails where docs/platforms.md's
#                                        table or cost of the aligned form
#                                        differs from a fresh count
#        tools/insn_count.sh --targets   the targets' names, one a line
#   OPTIONS_TXT: a configured build's library_options.txt, such as
#   build/test/library_options.txt.
# Targets: those of check_objects.sh's sizes mode (x86_64, the host; each
# Linux CPU of cmake/cpus.txt; the clang-only rows of
# tests/object_targets.txt used by "count", of clang's code size alone),
# each CPU run by its qemu-user program of cmake/cpus.txt, the host by
# qemu-x86_64. Without a target it measures them all and writes the table
# and the aligned form's cost into docs/platforms.md too. Needs
# g++-<triple> for each (its binutils for the clang-only ones), qemu-user,
# clang and cmake.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/object_facts.sh
. "$root/tests/object_facts.sh"
objects=$root/tests/check_objects.sh
all_targets=()
declare -A triple=() qemu=() ld_prefix=() cpu_flags=() only_clang=()
rows=$("$objects" sizes "$root" --rows)
while IFS=$'\t' read -r name cross compilers flags _clang; do
    [ -n "$compilers" ] || { echo "check_objects.sh sizes --rows printed an unexpected line: $name" >&2; exit 1; }
    all_targets+=("$name")
    triple[$name]=$cross
    [[ ,$compilers, == *,gcc,* ]] || only_clang[$name]=1
    # The driver is compiled with the CPU's gcc flags too.
    [ "$flags" = - ] || cpu_flags[$name]=${flags//,/ }
done <<<"$rows"
# Where qemu finds the driver's loader and libraries: Debian's cross
# libraries under /usr/TRIPLE; the host's own for the host, the one target
# with a gcc that is no CPU of cmake/cpus.txt.
rows=$("$root/tools/cpus.sh" --rows)
while IFS=$'\t' read -r name cross program _; do
    qemu[$name]=$program ld_prefix[$name]=/usr/$cross
done <<<"$rows"
for name in "${all_targets[@]}"; do
    [ -n "${only_clang[$name]:-}" ] || [ -n "${qemu[$name]:-}" ] ||
        qemu[$name]=qemu-${triple[$name]%%-*} ld_prefix[$name]=/
done
if [ "${1:-}" = --targets ]; then
    [ $# -eq 1 ] || { echo "usage: $0 --targets" >&2; exit 2; }
    printf '%s\n' "${all_targets[@]}"
    exit 0
fi
[ $# -ge 1 ] || { echo "usage: $0 OPTIONS_TXT [--check | TARGET...] (a build's library_options.txt)" >&2; exit 2; }
options=$1
shift

check=false
if [ "${1:-}" = --check ]; then
    [ $# -eq 1 ] || { echo "usage: $0 --check" >&2; exit 2; }
    check=true
    shift
fi
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
for target in "${targets[@]}"; do
    if [ -z "${triple[$target]:-}" ]; then
        echo "usage: $0 [TARGET...], targets: ${all_targets[*]}" >&2
        exit 2
    fi
done

# runnable PROGRAM: PROGRAM is on PATH and may be run (command -v also
# names a file without execute permission, when run as root).
runnable() {
    local path
    path=$(command -v "$1") && [ -x "$path" ]
}

missing=()
for target in "${targets[@]}"; do
    for tool in "${triple[$target]}-g++" "${triple[$target]}-gcc" "${triple[$target]}-nm" "${triple[$target]}-objdump" \
        "${triple[$target]}-readelf"; do
        runnable "$tool" || missing+=("g++-${triple[$target]}")
    done
    [ -n "${only_clang[$target]:-}" ] || runnable "${qemu[$target]}" || missing+=(qemu-user)
done
runnable clang++ || missing+=(clang)
runnable cmake || missing+=(cmake)
if [ ${#missing[@]} -gt 0 ]; then
    packages=$(printf '%s\n' "${missing[@]}" | sort -u | tr '\n' ' ')
    # As a check (ctest's insn_count_table), skipped where the tools are
    # missing, unless every check is required (CI).
    if $check && [ "${VELKOR_REQUIRE_CHECKS:-}" != ON ]; then
        echo "SKIP: the cross compilers and qemu are not installed; install the packages $packages"
        exit 77
    fi
    echo "missing; install the packages $packages" >&2
    exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    # Each target runs in a process group of its own (set -m below).
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# count_calls LOG FUNCTION_START FUNCTION_END MARK_START MARK_END: the
# instructions of each call, one line each, from a qemu -d in_asm,exec log.
# A block's disassembly is logged when it is translated, right before it
# first executes; the exec line names the block by its host address.
count_calls() {
    awk -v fn_start="$2" -v fn_end="$3" -v mark_start="$4" -v mark_end="$5" '
        function number(hex,   n, i, digit) {
            n = 0
            hex = tolower(hex)
            sub(/^0x/, "", hex)
            for (i = 1; i <= length(hex); i++) {
                digit = index("0123456789abcdef", substr(hex, i, 1))
                if (digit == 0) return -1
                n = n * 16 + digit - 1
            }
            return n
        }
        function fail(why) { print FILENAME ":" FNR ": " why > "/dev/stderr"; failed = 1; exit 1 }
        BEGIN { fn_start = number(fn_start); fn_end = number(fn_end)
                mark_start = number(mark_start); mark_end = number(mark_end) }
        /^IN:/ { in_block = 1; instructions = 0; next }
        # Capstone carries the bytes of a long instruction on to lines of
        # bytes alone, which are no instructions of their own.
        in_block && /^0x[0-9a-fA-F]+:  [0-9a-fA-F]+( [0-9a-fA-F]+)*$/ { next }
        in_block && /^0x[0-9a-fA-F]+:/ { instructions++; next }
        in_block && /^$/ {
            in_block = 0
            if (instructions == 0) fail("a block without instructions")
            translated = instructions
            next
        }
        /^Trace [0-9]+: / {
            if (in_block) fail("a block executed before its disassembly ended")
            if ($4 !~ /^\[[0-9a-fA-F]+\/[0-9a-fA-F]+\//) fail("unexpected exec line")
            split($4, fields, "/")
            pc = number(fields[2])
            if (translated) { size[$3] = translated; translated = 0 }
            if (!($3 in size)) fail("a block executed that was never translated")
            if (pc >= mark_start && pc < mark_end) {
                calls++
                count[calls] = 0
            } else if (pc >= fn_start && pc < fn_end) {
                if (calls == 0) fail("velkor_strlset ran before the first marked call")
                count[calls] += size[$3]
            } else {
                fail("a block outside both functions")
            }
        }
        END {
            if (failed) exit 1
            for (i = 1; i <= calls; i++) print count[i]
        }' "$1"
}

# counted TARGET OBJECT DIR [LENGTH...]: "LENGTH OFFSET INSTRUCTIONS" for
# each call the driver makes (at each LENGTH, else the table's), linked
# with OBJECT, in DIR.
counted() {
    local target=$1 object=$2 dir=$3 cross=${triple[$1]} own
    shift 3
    read -r -a own <<<"${cpu_flags[$target]:-}"
    mkdir "$dir"
    "$cross-gcc" -std=c11 -O2 -Wall -Wextra -no-pie -I "$root/include" -DVELKOR_STATIC "${own[@]}" \
        "$root/tools/insn_count_driver.c" "$object" -o "$dir/driver"
    local fn mark fn_start fn_end mark_start mark_end
    fn=$(symbol_of "$dir/driver" velkor_strlset)
    mark=$(symbol_of "$dir/driver" next_call_counted)
    # A Thumb function's symbol has bit 0 set; its code starts below.
    fn_start=$((16#${fn% *} & ~1)) fn_end=$((16#${fn% *} + 16#${fn#* }))
    mark_start=$((16#${mark% *} & ~1)) mark_end=$((16#${mark% *} + 16#${mark#* }))
    QEMU_LD_PREFIX=${ld_prefix[$target]} "${qemu[$target]}" -d in_asm,exec,nochain -D "$dir/trace" \
        -dfilter "$(printf '0x%x..0x%x,0x%x..0x%x' "$fn_start" $((fn_end - 1)) "$mark_start" $((mark_end - 1)))" \
        "$dir/driver" "$@" >"$dir/calls"
    count_calls "$dir/trace" "$(printf '%x' "$fn_start")" "$(printf '%x' "$fn_end")" \
        "$(printf '%x' "$mark_start")" "$(printf '%x' "$mark_end")" >"$dir/counts"
    local calls counts
    calls=$(wc -l <"$dir/calls") counts=$(wc -l <"$dir/counts")
    if [ "$calls" -eq 0 ] || [ "$calls" -ne "$counts" ]; then
        echo "$target: the driver made $calls calls, the trace shows $counts" >&2
        return 1
    fi
    # Every byte up to the terminator takes one test at least.
    paste -d ' ' "$dir/calls" "$dir/counts" | awk -v target="$target" '
        NF != 3 || $3 < $1 + 1 { print target ": implausible count: " $0 > "/dev/stderr"; exit 1 }
        { print }'
}

# measure TARGET: one line, "gcc-O2 gcc-Os clang-O2 length:mean...", "–"
# for what is not built or counted, from the sizes of check_objects.sh and
# a run of the driver linked with its gcc -O2 object.
measure() {
    local target=$1 cross=${triple[$1]} sizes
    binutils "$cross-nm" "$cross-objdump" "$cross-readelf"
    sizes=$(awk -v target="$1" '$1 == target { print $3, $4, $5 }' "$work/objects/sizes")
    [ -n "$sizes" ] || { echo "$target: check_objects.sh sized nothing" >&2; return 1; }
    if [ -n "${only_clang[$1]:-}" ]; then
        echo "$sizes"
        return
    fi
    counted "$target" "$work/objects/$target/gcc-O2.o" "$work/$target" >"$work/$target.calls"
    awk -v sizes="$sizes" '
        !($1 in sum) { order[++lengths] = $1 }
        { sum[$1] += $3; n[$1]++ }
        END {
            line = sizes
            for (i = 1; i <= lengths; i++)
                line = line sprintf(" %s:%.1f", order[i], sum[order[i]] / n[order[i]])
            print line
        }' "$work/$target.calls"
}

# What gcc's aligned stores cost on the compared target against the
# unaligned form it does not ship (check_objects.sh sizes --forms): each
# form's code bytes and instructions per call, the mean over every length
# from shortest to longest and every offset, and at one long length.
# Every length, not a stride: the two runs take seconds under qemu.
compared=aarch64 shortest=8 longest=255 long=1024
# cost: the block of docs/platforms.md, its caption and its table.
cost() {
    local cross=${triple[$compared]} form shipped row rows=()
    binutils "$cross-nm" "$cross-objdump" "$cross-readelf"
    shipped=$(code_size "$work/objects/$compared/gcc-O2.o" velkor_strlset)
    for form in aligned unaligned; do
        counted "$compared" "$work/objects/$compared/$form-O2.o" "$work/$compared-$form" \
            $(seq "$shortest" "$longest") "$long" >"$work/$form.calls"
        row=$(awk -v size="$(code_size "$work/objects/$compared/$form-O2.o" velkor_strlset)" \
            -v shortest="$shortest" -v longest="$longest" -v long="$long" '
            $1 >= shortest && $1 <= longest { short += $3; n++ }
            $1 == long { at_long += $3; m++ }
            END { if (n && m) printf "%s %.4f %.4f\n", size, short / n, at_long / m }' "$work/$form.calls")
        [ -n "$row" ] || { echo "$compared: no $form calls counted" >&2; return 1; }
        rows+=("$row")
    done
    # The paragraph says gcc ships the aligned form: its code is the shipped code's size.
    [ "${rows[0]%% *}" = "$shipped" ] || {
        echo "$compared: gcc -O2 ships $shipped bytes of code, its aligned form is ${rows[0]%% *}" >&2
        return 1
    }
    echo "gcc -O2 on $compared, the aligned form it ships against the unaligned"
    echo "one: code bytes, and instructions per call under qemu-user, the mean"
    echo "over every length of $shortest–$longest bytes and start offsets 0–15, and"
    echo "at $long bytes over the offsets:"
    echo
    echo "| form | code bytes | $shortest–$longest B | $long B |"
    echo "|---|---:|---:|---:|"
    awk -v aligned="${rows[0]}" -v unaligned="${rows[1]}" 'BEGIN {
        split(aligned, a, " "); split(unaligned, u, " ")
        printf "| aligned | %d | %.1f | %.1f |\n", a[1], a[2], a[3]
        printf "| unaligned | %d | %.1f | %.1f |\n", u[1], u[2], u[3]
        printf "| aligned against unaligned | %+.1f %% | %+.1f %% | %+.1f %% |\n",
            (a[1] / u[1] - 1) * 100, (a[2] / u[2] - 1) * 100, (a[3] / u[3] - 1) * 100
    }'
}

started=$SECONDS
# The tasks: each target's row, and the forms' costs where the compared
# target is one.
tasks=("${targets[@]}") forms=()
[[ " ${targets[*]} " != *" $compared "* ]] || tasks+=(forms) forms=(--forms "$compared")
# The objects, sized and checked; the driver links the gcc -O2 ones.
if ! "$objects" sizes "$root" cmake "$options" "$work/objects" "${forms[@]}" "$@" >"$work/sizes.log"; then
    cat "$work/sizes.log" >&2
    exit 1
fi
set -m
for i in "${!tasks[@]}"; do
    # At most eight tasks at once, each compiles and runs qemu.
    if [ "$i" -ge 8 ]; then wait "${pids[i - 8]}" || true; fi
    if [ "${tasks[i]}" = forms ]; then
        cost >"$work/forms.row" 2>"$work/forms.err" &
    else
        measure "${tasks[i]}" >"$work/${tasks[i]}.row" 2>"$work/${tasks[i]}.err" &
    fi
    pids+=($!)
done
status=0
for i in "${!tasks[@]}"; do
    wait "${pids[i]}" || true
    if ! [ -s "$work/${tasks[i]}.row" ] || [ -s "$work/${tasks[i]}.err" ]; then
        echo "${tasks[i]} failed:" >&2
        cat "$work/${tasks[i]}.err" >&2
        status=1
    fi
done
set +m
[ "$status" -eq 0 ] || exit 1

# table: the measured targets' rows, and the tools that measured them.
table() {
    local header="| target | gcc -O2 | gcc -Os | clang -O2 |" rule="|---|---:|---:|---:|"
    local field first row line target longest=${targets[0]}
    # The lengths' columns are those of a counted target: a clang-only one
    # has none.
    for target in "${targets[@]}"; do
        [ "$(wc -w <"$work/$target.row")" -le "$(wc -w <"$work/$longest.row")" ] || longest=$target
    done
    read -r -a first <"$work/$longest.row"
    for field in "${first[@]:3}"; do
        header="$header ${field%%:*} B |"
        rule="$rule---:|"
    done
    echo "$header"
    echo "$rule"
    for target in "${targets[@]}"; do
        read -r -a row <"$work/$target.row"
        line="| $target | ${row[0]} | ${row[1]} | ${row[2]} |"
        for field in "${row[@]:3}"; do line="$line ${field#*:} |"; done
        # A clang-only target's counts: none.
        for field in "${first[@]:${#row[@]}}"; do line="$line – |"; done
        echo "$line"
    done
    echo
    local tools
    tools="gcc $("${triple[${targets[0]}]}-gcc" -dumpfullversion), $(clang++ --version | head -n 1)"
    for target in "${targets[@]}"; do
        [ -z "${qemu[$target]:-}" ] || { tools="$tools, $("${qemu[$target]}" --version | head -n 1)"; break; }
    done
    echo "$tools"
}
table >"$work/table"
echo "velkor_strlset: code size in bytes; instructions per call (gcc -O2,"
echo "under qemu-user) at each length in bytes, mean over start offsets 0..15"
echo
cat "$work/table"
if [ -s "$work/forms.row" ]; then
    echo
    cat "$work/forms.row"
fi
echo "$((SECONDS - started)) s"
if $check; then
    # The table's rows; the tools' versions under it may move with Debian's
    # updates, which change no count. The forms' block is all a count.
    page=$("$root/tools/generated_block.sh" get "$root/docs/platforms.md" insn_count)
    if ! differences=$(diff <(grep '^|' <<<"$page") <(grep '^|' "$work/table")); then
        echo "docs/platforms.md's table of code sizes and instructions per call is not a fresh count"
        echo "(< the page, > the count); run tools/insn_count.sh with a build's library_options.txt to write it:"
        echo "$differences"
        status=1
    fi
    page=$("$root/tools/generated_block.sh" get "$root/docs/platforms.md" insn_forms)
    if ! differences=$(diff <(cat <<<"$page") "$work/forms.row"); then
        echo "docs/platforms.md's cost of the aligned form is not a fresh count"
        echo "(< the page, > the count); run tools/insn_count.sh with a build's library_options.txt to write it:"
        echo "$differences"
        status=1
    fi
    [ "$status" -eq 0 ] || exit 1
    echo "docs/platforms.md's table and cost of the aligned form are the count"
elif [ $# -eq 0 ]; then
    "$root/tools/generated_block.sh" set "$root/docs/platforms.md" insn_count <"$work/table"
    "$root/tools/generated_block.sh" set "$root/docs/platforms.md" insn_forms <"$work/forms.row"
    echo "written to docs/platforms.md"
fi
