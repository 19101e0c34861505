#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What velkor_strlset costs on each Linux target: the size of its code with
# gcc at -O2 and -Os and with clang at -O2, and the instructions one call
# executes, gcc -O2, at each of a few lengths: the mean over start offsets
# 0..15, with room to spare (size SIZE_MAX). Measures lib/velkor_strlset.cpp
# of this tree, compiled with the options a build of it lists
# (library_options.txt, which cmake/library.cmake writes). Every object
# it builds, gcc's and clang's, must call nothing and stay within its
# level's code budget, as tests/check_objects.sh reads them (calls_out and
# code_size of tests/object_facts.sh, budgets of tests/object_targets.txt).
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
#                                        table differs from a fresh count
#        tools/insn_count.sh --targets   the targets' names, one a line
#   OPTIONS_TXT: a configured build's library_options.txt, such as
#   build/test/library_options.txt.
# Targets: x86_64, the host; each Linux CPU of cmake/cpus.txt, whose
# triple, qemu-user program, gcc flags and clang flags it takes; then the
# clang-only targets of tests/object_targets.txt (used by "count"), of
# clang's code size alone. Where clang has no
# back end for a CPU's triple (a probe compile fails on the triple), its
# clang column is "–". Without a target it measures them all and writes
# the table into docs/platforms.md too. Needs g++-<triple> for each (its
# binutils for the clang-only ones), qemu-user and clang.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/object_facts.sh
. "$root/tests/object_facts.sh"
all_targets=(x86_64)
declare -A triple=([x86_64]=x86_64-linux-gnu) qemu=([x86_64]=qemu-x86_64) cpu_flags=() clang_flags=()
# Where qemu finds the driver's loader and libraries: Debian's cross
# libraries under /usr/TRIPLE; the host's own for x86_64.
declare -A ld_prefix=([x86_64]=/)
rows=$("$root/tools/cpus.sh" --rows)
while IFS=$'\t' read -r name cross program _page _link flags clang machine; do
    [ -n "$machine" ] || { echo "tools/cpus.sh --rows printed an unexpected line: $name" >&2; exit 1; }
    all_targets+=("$name")
    triple[$name]=$cross qemu[$name]=$program ld_prefix[$name]=/usr/$cross
    # The flags column is gcc's; clang gets its own column's.
    [ "$flags" = - ] || cpu_flags[$name]=${flags//,/ }
    # clang's defaults for some triples are older CPUs than Debian's gcc's.
    [ "$clang" = - ] || clang_flags[$name]=${clang//,/ }
done <<<"$rows"
# Clang-only targets: CPUs that no Debian gcc or C library is built for,
# whose clang code is sized and checked for calls (a CPU without a
# multiply instruction gets one from libgcc's __mulsi3 or __muldi3 for a
# constant multiply, unless the code avoids it). RISC-V without M:
# Debian's C library is of the lp64d ABI alone, so the build is
# freestanding (which leaves the object as it is: only the headers'
# checks of the ABI differ).
declare -A only_clang=()
rows=$(target_rows count)
while IFS=$'\t' read -r name _uses cross compiler _fast flags; do
    [ "$compiler" = clang ] || { echo "$object_table: $name, used by count, is not clang's" >&2; exit 1; }
    all_targets+=("$name")
    triple[$name]=$cross only_clang[$name]=1 clang_flags[$name]=$flags
done <<<"$rows"
if [ "${1:-}" = --targets ]; then
    [ $# -eq 1 ] || { echo "usage: $0 --targets" >&2; exit 2; }
    printf '%s\n' "${all_targets[@]}"
    exit 0
fi
[ $# -ge 1 ] || { echo "usage: $0 OPTIONS_TXT [--check | TARGET...] (a build's library_options.txt)" >&2; exit 2; }
read_options "$1" || exit 1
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

# As the library's build compiles the shared library, a release build's
# NDEBUG too.
lib_flags=("${gnu_options[@]}" "${pic_options[@]}" -DNDEBUG -DVELKOR_BUILDING -I "$root/include")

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

# checked WHAT LEVEL OBJECT: fails, naming WHAT and each call, where
# OBJECT's velkor_strlset calls out or takes more code than LEVEL may.
checked() {
    local problems size budget
    problems=$(calls_out "$3" velkor_strlset)
    size=$(code_size "$3" velkor_strlset) budget=$(code_budget "$2")
    [ "$size" -le "$budget" ] || problems="${problems:+$problems$'\n'}$size bytes of code, more than $budget"
    [ -n "$problems" ] || return 0
    { echo "$1 calls out or is too large:"; sed 's/^/  /' <<<"$problems"; } >&2
    return 1
}

# has_back_end TRIPLE: clang compiles for TRIPLE (an empty file, probed).
has_back_end() {
    local err
    if err=$(clang --target="$1" -x c -c /dev/null -o /dev/null 2>&1); then return 0; fi
    grep -q "unknown target triple" <<<"$err" || { echo "clang --target=$1 fails: $err" >&2; exit 1; }
    return 1
}

# measure TARGET: one line, "gcc-O2 gcc-Os clang-O2 length:mean...", "–"
# for what is not built or counted. Each object is checked for calls; a
# failure is told on stderr, and the rest still measured.
measure() {
    local target=$1 dir="$work/$1" cross=${triple[$1]}
    local marks own extra
    binutils "$cross-nm" "$cross-objdump" "$cross-readelf"
    # The control-flow marks the library's build adds, which cost code.
    read -r -a marks <<<"$(control_flow_flag "$cross")"
    read -r -a own <<<"${cpu_flags[$1]:-}"
    read -r -a extra <<<"${clang_flags[$1]:-}"
    mkdir "$dir"
    local o2=– os=– clang_o2=– level ok=0
    if [ -z "${only_clang[$1]:-}" ]; then
        for level in O2 Os; do
            "$cross-g++" "${lib_flags[@]}" "${marks[@]}" "${own[@]}" -"$level" \
                -c "$root/lib/velkor_strlset.cpp" -o "$dir/$level.o"
            checked "$target gcc -$level" "-$level" "$dir/$level.o" || ok=1
        done
        o2=$(code_size "$dir/O2.o" velkor_strlset)
        os=$(code_size "$dir/Os.o" velkor_strlset)
    fi
    if has_back_end "$cross"; then
        clang++ --target="$cross" "${lib_flags[@]}" "${marks[@]}" "${extra[@]}" -O2 \
            -c "$root/lib/velkor_strlset.cpp" -o "$dir/clang-O2.o"
        checked "$target clang -O2" -O2 "$dir/clang-O2.o" || ok=1
        clang_o2=$(code_size "$dir/clang-O2.o" velkor_strlset)
    elif [ -n "${only_clang[$1]:-}" ]; then
        echo "$target: clang has no back end for $cross" >&2
        return 1
    fi
    if [ -n "${only_clang[$1]:-}" ]; then
        echo "$o2 $os $clang_o2"
        return $ok
    fi

    "$cross-gcc" -std=c11 -O2 -Wall -Wextra -no-pie -I "$root/include" -DVELKOR_STATIC "${own[@]}" \
        "$root/tools/insn_count_driver.c" "$dir/O2.o" -o "$dir/driver"
    local fn mark fn_start fn_end mark_start mark_end
    fn=$(symbol_of "$dir/driver" velkor_strlset)
    mark=$(symbol_of "$dir/driver" next_call_counted)
    # A Thumb function's symbol has bit 0 set; its code starts below.
    fn_start=$((16#${fn% *} & ~1)) fn_end=$((16#${fn% *} + 16#${fn#* }))
    mark_start=$((16#${mark% *} & ~1)) mark_end=$((16#${mark% *} + 16#${mark#* }))
    QEMU_LD_PREFIX=${ld_prefix[$1]} "${qemu[$1]}" -d in_asm,exec,nochain -D "$dir/trace" \
        -dfilter "$(printf '0x%x..0x%x,0x%x..0x%x' "$fn_start" $((fn_end - 1)) "$mark_start" $((mark_end - 1)))" \
        "$dir/driver" >"$dir/calls"
    count_calls "$dir/trace" "$(printf '%x' "$fn_start")" "$(printf '%x' "$fn_end")" \
        "$(printf '%x' "$mark_start")" "$(printf '%x' "$mark_end")" >"$dir/counts"
    local calls counts
    calls=$(wc -l <"$dir/calls") counts=$(wc -l <"$dir/counts")
    if [ "$calls" -eq 0 ] || [ "$calls" -ne "$counts" ]; then
        echo "$target: the driver made $calls calls, the trace shows $counts" >&2
        return 1
    fi
    # Every byte up to the terminator takes one test at least.
    paste -d ' ' "$dir/calls" "$dir/counts" | awk -v sizes="$o2 $os $clang_o2" -v target="$target" '
        NF != 3 || $3 < $1 + 1 { print target ": implausible count: " $0 > "/dev/stderr"; bad = 1; exit 1 }
        !($1 in sum) { order[++lengths] = $1 }
        { sum[$1] += $3; n[$1]++ }
        END {
            if (bad) exit 1
            line = sizes
            for (i = 1; i <= lengths; i++)
                line = line sprintf(" %s:%.1f", order[i], sum[order[i]] / n[order[i]])
            print line
        }'
    return $ok
}

started=$SECONDS
set -m
for i in "${!targets[@]}"; do
    # At most eight targets at once, each a compile and a qemu run.
    if [ "$i" -ge 8 ]; then wait "${pids[i - 8]}" || true; fi
    measure "${targets[i]}" >"$work/${targets[i]}.row" 2>"$work/${targets[i]}.err" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    wait "${pids[i]}" || true
    if ! [ -s "$work/${targets[i]}.row" ] || [ -s "$work/${targets[i]}.err" ]; then
        echo "${targets[i]} failed:" >&2
        cat "$work/${targets[i]}.err" >&2
        status=1
    fi
done
set +m
[ "$status" -eq 0 ] || exit 1

# table: the measured targets' rows, and the tools that measured them.
table() {
    local header="| target | gcc -O2 | gcc -Os | clang -O2 |" rule="|---|---:|---:|---:|"
    local field first row line target
    read -r -a first <"$work/${targets[0]}.row"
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
echo "$((SECONDS - started)) s"
if $check; then
    # The table's rows; the tools' versions under it may move with Debian's
    # updates, which change no count.
    page=$("$root/tools/generated_block.sh" get "$root/docs/platforms.md" insn_count)
    if ! differences=$(diff <(grep '^|' <<<"$page") <(grep '^|' "$work/table")); then
        echo "docs/platforms.md's table of code sizes and instructions per call is not a fresh count"
        echo "(< the page, > the count); run tools/insn_count.sh with a build's library_options.txt to write it:"
        echo "$differences"
        exit 1
    fi
    echo "docs/platforms.md's table is the count"
elif [ $# -eq 0 ]; then
    "$root/tools/generated_block.sh" set "$root/docs/platforms.md" insn_count <"$work/table"
    echo "written to docs/platforms.md"
fi
