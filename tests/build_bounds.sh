#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every form in every build type a user may make, with gcc and clang, on
# x86_64, x32, i686, aarch64 and Cortex-M, kernel-style builds included,
# and with clang on CPUs without a multiply instruction (RISC-V without M,
# the 68000). Each is compiled as the library's build compiles it (the
# flags' facts from cmake/flag_facts.cmake). Each must stay within 1 KiB
# of stack (-fstack-usage) and 2,048 bytes of code (512 at -Os), and call
# nothing: no undefined symbol, no call instruction. A block form forced
# where shipped_form.h does not build it is refused with its #error. The shipped
# form is the one shipped_form.h names: the plain pass at -O0, -Og and -Os, the
# aligned block fill where unaligned word stores are not built, the pairs
# where x86_64 has SSE2. A VELKOR_FORM without a value is an error. The
# header, kept from <span>, compiles in kernel-style builds.
# Prints a table of code/stack bytes per form; compile-only.
# usage: build_bounds.sh SOURCE_DIR CMAKE
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
src=$1 cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

max_stack=1024
levels=(-O0 -Og -O1 -O2 -O3 -Os)
# The forms, as lib/form_list.h names them.
read -r -a forms <<<"$(sed -n 's/^VELKOR_FORM_ROW(\([a-z0-9_]*\), .*/\1/p' "$src/lib/form_list.h" | tr '\n' ' ')"
[ ${#forms[@]} -gt 0 ] || { echo "FAIL: lib/form_list.h names no form"; exit 1; }
# name|binutils prefix|compiler and flags: the control-flow flags
# cmake/library.cmake adds for the CPU, position independence but on bare
# metal and in kernel-style builds.
targets=(
    "x86_64 gcc||g++ -fPIC -fcf-protection=full"
    "x86_64 clang||clang++ -fPIC -fcf-protection=full"
    "x86_64 clang -mno-80387||clang++ -mno-80387 -fcf-protection=full"
    "x86_64 gcc -mno-sse2||g++ -mno-sse2 -fcf-protection=full"
    "x32 gcc||g++ -mx32 -ffreestanding -fPIC -fcf-protection=full"
    "x32 clang||clang++ -mx32 -ffreestanding -fPIC -fcf-protection=full"
    "i686 gcc|i686-linux-gnu-|i686-linux-gnu-g++ -fPIC -fcf-protection=full"
    "aarch64 gcc|aarch64-linux-gnu-|aarch64-linux-gnu-g++ -fPIC -mbranch-protection=standard"
    "aarch64 gcc -mstrict-align|aarch64-linux-gnu-|aarch64-linux-gnu-g++ -fPIC -mbranch-protection=standard -mstrict-align"
    "aarch64 clang -mstrict-align|aarch64-linux-gnu-|clang++ --target=aarch64-linux-gnu -fPIC -mbranch-protection=standard -mstrict-align"
    "aarch64 clang -mgeneral-regs-only|aarch64-linux-gnu-|clang++ --target=aarch64-linux-gnu -mgeneral-regs-only -mbranch-protection=standard"
    "riscv64 clang -march=rv64iac|riscv64-linux-gnu-|clang++ --target=riscv64-linux-gnu -march=rv64iac -mabi=lp64 -ffreestanding -fPIC"
    "m68k clang|m68k-linux-gnu-|clang++ --target=m68k-linux-gnu -fPIC"
    "cortex-m0 gcc|arm-none-eabi-|arm-none-eabi-g++ -mcpu=cortex-m0 -mthumb -ffreestanding"
    "cortex-m4 gcc|arm-none-eabi-|arm-none-eabi-g++ -mcpu=cortex-m4 -mthumb -ffreestanding"
)
common=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti -fvisibility=hidden -fstack-usage)

# One target at one level, into its directory: a row of the table in
# row, and each failure a line of fail.
measure() {
    local name=$1 binutils=$2 compiler=$3 level=$4 dir=$5
    local -a cxx
    read -r -a cxx <<<"$compiler"
    mkdir -p "$dir"
    cd "$dir"
    fail() { echo "FAIL $name $level: $*" >>fail; }
    local -a facts
    read -r -a facts <<<"$("$cmake" -DFLAGS="$compiler $level" -P "$src/cmake/flag_facts.cmake")"
    local -a flags=("${common[@]}" "$level" "${facts[@]}")
    # The calls an object makes: call instructions and undefined symbols.
    calls_in() {
        local undefined disassembly
        undefined=$("${binutils}nm" -u "$1")
        awk 'NF && $NF !~ /^(_GLOBAL_OFFSET_TABLE_|\.TOC\.)$/ { print "refers to " $NF }' <<<"$undefined"
        disassembly=$("${binutils}objdump" -dr --no-show-raw-insn "$1")
        grep -q 'file format' <<<"$disassembly" || { echo "unreadable by ${binutils}objdump"; return; }
        # A call and the symbol its relocation or operand names; gcc's
        # -O0 -fPIC on i686 calls the GOT's thunk in every function (the
        # man page says so), and that call alone is let through there.
        awk -v thunk_ok="$([[ $name == i686* && $level == -O0 ]] && echo 1)" '
            /^[[:space:]]+[0-9a-f]+:[[:space:]]+(call[lq]?|bl|blr|blx|jal|jalr|jsr|bsr[bwl]?)([[:space:]]|$)/ { call = $0; next }
            call != "" { target = $0 ~ /R_[A-Z0-9_]+/ ? $NF : call; call = ""
                         if (!(thunk_ok && target ~ /__x86\.get_pc_thunk/)) print "calls: " target }
            END { if (call != "") print "calls: " call }' <<<"$disassembly"
    }
    # SYMBOL's code bytes and stack bytes in OBJECT, or a failure.
    bounds_of() {
        local object=$1 symbol=$2 symbols size_hex usage stack
        symbols=$("${binutils}nm" -S "$object")
        size_hex=$(awk -v name="$symbol" '$NF == name && NF == 4 { print $2 }' <<<"$symbols")
        usage=$(grep -E "[: ]$symbol(\(|	)" "${object%.o}.su" || true)
        stack=$(awk -F'\t' 'NF == 3 && $3 ~ /^(static|bounded)$/ { print $2 }' <<<"$usage")
        if [[ -z $size_hex || ! $stack =~ ^[0-9]+$ ]]; then
            fail "no size or stack usage for $symbol: '$size_hex' '$usage'"
            echo "?"
            return
        fi
        local size=$((16#$size_hex)) max_code=2048
        [ "$level" != -Os ] || max_code=512
        [ "$size" -le $max_code ] || fail "$symbol is $size bytes of code, more than $max_code"
        [ "$stack" -le $max_stack ] || fail "$symbol takes $stack bytes of stack, more than $max_stack"
        echo "$size/$stack"
    }
    local problems
    # The forms' table: each form built here, or not, for the reason shipped_form.h gives.
    if ! "${cxx[@]}" "${flags[@]}" -I"$src/lib" -c "$src/lib/form_table.cpp" -o forms.o 2>errors; then
        fail "the forms' table does not compile: $(head -3 errors)"
        echo "| $name | $level | - | - | - | - | - |" >row
        return
    fi
    problems=$(calls_in forms.o)
    [ -z "$problems" ] || fail "the forms' object $problems"
    local row="" shipped="" form object built
    for form in "${forms[@]}"; do
        built=$("${binutils}nm" forms.o | awk -v name="velkor_strlset_$form" '$NF == name { print "yes" }')
        # Forced, the form builds where the table has it, and nowhere else.
        object=forced_$form.o
        local upper=${form^^}
        if "${cxx[@]}" "${flags[@]}" -DVELKOR_FORM="VELKOR_FORM_$upper" -I"$src/include" \
            -c "$src/lib/velkor_strlset.cpp" -o "$object" 2>errors; then
            problems=$(calls_in "$object")
            [ -z "$problems" ] || fail "VELKOR_FORM_$upper $problems"
            row="$row | $(bounds_of "$object" velkor_strlset)"
            if [ -n "$built" ]; then
                bounds_of forms.o "velkor_strlset_$form" >/dev/null
            else
                fail "VELKOR_FORM_$upper builds, but the forms' table has no $form form here"
            fi
        elif grep -q '#error "VELKOR_FORM: ' errors && [ -z "$built" ]; then
            row="$row | refused"
        else
            fail "VELKOR_FORM_$upper does not compile: $(grep -m3 error errors || head -3 errors)"
            row="$row | -"
        fi
    done
    # The shipped form: the forced form whose code it is.
    "${cxx[@]}" "${flags[@]}" -I"$src/include" -c "$src/lib/velkor_strlset.cpp" -o shipped.o 2>errors ||
        { fail "velkor_strlset.cpp does not compile: $(head -3 errors)"; echo "| $name | $level | - $row |" >row; return; }
    problems=$(calls_in shipped.o)
    [ -z "$problems" ] || fail "velkor_strlset $problems"
    local expected=unaligned
    case "$name $level" in
    *-O0 | *-Og | *-Os) expected=plain ;;
    cortex-m* | riscv64* | m68k* | *-mstrict-align*) expected=aligned ;;
    *-mno-sse2*) ;;
    x86_64* | x32*) expected=pairs ;;
    esac
    # Where two forms compile to the same code (gcc's pairs and unaligned
    # words), the one expected is the one shipped.
    local code
    code=$("${binutils}objdump" -d --no-show-raw-insn shipped.o | sed -n '/<velkor_strlset>:/,$p')
    for form in "$expected" "${forms[@]}"; do
        [ -f "forced_$form.o" ] || continue
        [ "$code" != "$("${binutils}objdump" -d --no-show-raw-insn "forced_$form.o" | sed -n '/<velkor_strlset>:/,$p')" ] ||
            { shipped=$form; break; }
    done
    [ "$shipped" = "$expected" ] || fail "velkor_strlset is the ${shipped:-unknown} form, not the $expected one"
    echo "| $name | $level | ${shipped:-?} | $(bounds_of shipped.o velkor_strlset)$row |" >row
    # Once per target: no value for VELKOR_FORM is an error; kernel-style
    # builds compile a user of the header that keeps <span> out.
    if [ "$level" = -O2 ]; then
        ! "${cxx[@]}" "${flags[@]}" -DVELKOR_FORM -I"$src/include" -c "$src/lib/velkor_strlset.cpp" \
            -o none.o 2>errors || fail "a VELKOR_FORM with no value builds"
        grep -q '#error "VELKOR_FORM names no form' errors || fail "a VELKOR_FORM with no value: $(head -3 errors)"
        if [[ $name == *-m* && $name != *strict-align ]]; then
            printf '#include <velkor.h>\nsize_t use(char *s) { char a[4] = "ab"; return velkor_strlset(s, 1, 2) + velkor::strlset(a, 1); }\n' >use.cpp
            "${cxx[@]}" "${flags[@]}" -DVELKOR_NO_SPAN -I"$src/include" -c use.cpp -o use.o 2>errors ||
                fail "a user of the header does not compile with VELKOR_NO_SPAN: $(head -3 errors)"
        fi
    fi
}

# Every compiler and its binutils, before anything is measured.
for target in "${targets[@]}"; do
    IFS='|' read -r name binutils compiler <<<"$target"
    for tool in "${compiler%% *}" "${binutils}nm" "${binutils}objdump"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool not found, for $name"; exit 1; }
    done
done

jobs=$(nproc 2>/dev/null || echo 2)
dirs=()
index=0
for target in "${targets[@]}"; do
    IFS='|' read -r name binutils compiler <<<"$target"
    for level in "${levels[@]}"; do
        index=$((index + 1))
        dir=$work/$index
        dirs+=("$dir")
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        (measure "$name" "$binutils" "$compiler" "$level" "$dir") &
    done
done
wait

echo "| target | level | shipped | velkor_strlset |$(printf ' %s |' "${forms[@]}")"
echo "|---|---|---|---:|$(printf -- '---:|%.0s' "${forms[@]}")"
status=0
for dir in "${dirs[@]}"; do
    if [ -f "$dir/row" ]; then cat "$dir/row"; else echo "FAIL: no result in $dir"; status=1; fi
done
echo "(code bytes/stack bytes; refused: shipped_form.h's #error, the forms' table marking the form not built here)"
for dir in "${dirs[@]}"; do
    [ ! -f "$dir/fail" ] || { cat "$dir/fail"; status=1; }
done
[ $status = 0 ] && echo "build bounds passed: ${#dirs[@]} builds, each within $max_stack bytes of stack and its code budget, calling nothing"
exit $status
