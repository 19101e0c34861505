#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What MSVC's cl.exe would make of the library, as near as clang-cl comes
# without it: clang-cl in MSVC mode for x64, x86 and ARM64, with every
# predefined macro of GNU's and clang's family removed and GNU's spellings
# poisoned, so that the source takes its cl.exe branch and any GNU
# spelling left there is an error; /permissive- /W4 /WX. The targets are
# tests/object_targets.txt's used by "msvc", at its levels in cl.exe's
# style, each with the facts cmake/flag_facts.cmake gives cl.exe's flags:
# the forms' table and velkor_strlset compile and call nothing (as
# tests/object_facts.sh reads calls); the form shipped is the one the
# table says (the target's fastest at /O2, the plain pass at /O1 and /Od),
# a block form forced at a level that ships the plain pass is refused, and
# each is within the table's code and stack budget. The
# header compiles as C11 and C17, and as C++14, 17 and 20 with and without
# /Zc:__cplusplus, with the same noexcept declaration as the library's.
# There is no Windows SDK here: the standard headers are clang's own,
# freestanding, included before the GNU macros go. The code is clang's, in
# the cl.exe spelling; cl.exe's own is not measured.
# usage: msvc_test.sh SOURCE_DIR CMAKE CLANG_CL LLVM_OBJDUMP LLVM_NM
set -euo pipefail
src=$(cd "$1" && pwd) cmake=$2 clang_cl=$3 objdump=$4 nm=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# shellcheck source=object_facts.sh
. "$(dirname "$0")/object_facts.sh"
binutils "$nm" "$objdump"
targets=$(target_rows msvc)
read -r -a levels <<<"$(levels msvc | tr '\n' ' ')"
[ ${#levels[@]} -gt 0 ] || { echo "FAIL: $object_table gives no level in cl.exe's style"; exit 1; }
# The forms, as lib/form_list.h names them.
read -r -a forms <<<"$(sed -n 's/^VELKOR_FORM_ROW(\([a-z0-9_]*\), .*/\1/p' "$src/lib/form_list.h" | tr '\n' ' ')"
[ ${#forms[@]} -gt 0 ] || { echo "FAIL: lib/form_list.h names no form"; exit 1; }
max_stack=$(stack_budget)
# GNU spellings cl.exe does not know.
poisoned="__attribute__ __asm__ __asm asm __builtin_expect __builtin_sub_overflow __builtin_memcpy
    __builtin_memset __builtin_unreachable __vector_size__ __may_alias__ __typeof__ __extension__
    __has_builtin __has_attribute __int128 gnu"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# prelude FILE TRIPLE LANGUAGE CPLUSPLUS: the header forced into every
# compile. It includes the standard headers the library uses while
# clang's macros still stand, then removes every predefined macro that
# starts with __ but the standard's (cl.exe defines none of the rest) and
# those of the types and limits that clang's <stddef.h> reads each time it
# is included, and poisons GNU's spellings. CPLUSPLUS, where given, is the __cplusplus
# cl.exe has without /Zc:__cplusplus.
prelude() {
    local file=$1 triple=$2 language=$3 cplusplus=$4 macros
    macros=$("$clang_cl" --target="$triple" "$language" /std:"$([ "$language" = /TC ] && echo c17 || echo c++20)" \
        -Xclang -ffreestanding -Xclang -dM /E -- "$work/empty.c" 2>&1)
    grep -q '^#define _MSC_VER ' <<<"$macros" || { echo "FAIL: clang-cl printed no macros for $triple: $macros"; exit 1; }
    {
        echo '#include <stddef.h>'
        echo '#include <stdint.h>'
        [[ $triple != x86_64-* ]] || echo '#include <emmintrin.h>'
        echo '#pragma clang diagnostic ignored "-Wbuiltin-macro-redefined"'
        awk '$1 == "#define" { name = $2; sub(/\(.*/, "", name)
                 if (name ~ /^__/ && name !~ /^__(cplusplus|STDC.*)$/ && name !~ /_(TYPE|MAX|WIDTH|C_SUFFIX|FMT.|C)__$/)
                     print "#undef " name }' <<<"$macros"
        [ -z "$cplusplus" ] || { echo '#undef __cplusplus'; echo "#define __cplusplus $cplusplus"; }
        # Those that are macros go first, as a macro cannot be poisoned.
        for spelling in $poisoned; do echo "#undef $spelling"; done
        echo "#pragma GCC poison $(tr -s ' \n' ' ' <<<"$poisoned")"
    } >"$file"
}

# calls_in OBJECT SYMBOL...: a failure for each call the SYMBOLs make.
calls_in() {
    local problems
    problems=$(calls_out "$@")
    [ -z "$problems" ] || fail "$build: ${1##*/} calls out: $(tr '\n' ';' <<<"$problems")"
}

: >"$work/empty.c"
while IFS=$'\t' read -r name _uses triple compiler fast extra; do
    [ "$compiler" = clang-cl ] && [ -z "$extra" ] ||
        { echo "FAIL: $object_table: $name, used by msvc, is not clang-cl's without flags"; exit 1; }
    # x86's C names start with _.
    prefix=
    [[ $triple != i?86-* ]] || prefix=_
    symbol=${prefix}velkor_strlset
    prelude "$work/$name.h" "$triple" /TP ""
    for level in "${levels[@]}"; do
        read -r -a facts <<<"$("$cmake" -DFLAGS="$level" -DSTYLE=MSVC -P "$src/cmake/flag_facts.cmake")"
        flags=(--target="$triple" /std:c++20 /permissive- /W4 /WX /Zl "$level" "${facts[@]}" -Xclang -ffreestanding
            /FI"$work/$name.h" /I"$src/include" /I"$src/lib" /clang:-fstack-usage /c)
        build="$name $level"
        dir=$work/$name${level#/}
        mkdir -p "$dir"
        # clang writes each stack usage file into the working directory.
        cd "$dir"
        if ! "$clang_cl" "${flags[@]}" /Fo"$dir/forms.obj" -- "$src/lib/form_table.cpp" >"$dir/errors" 2>&1; then
            fail "$build: the forms' table does not compile: $(head -5 "$dir/errors")"
            continue
        fi
        in_table=()
        for form in "${forms[@]}"; do
            ! grep -q " $symbol""_$form\$" <<<"$("$nm" --defined-only "$dir/forms.obj")" || in_table+=("$symbol""_$form")
        done
        [ ${#in_table[@]} -gt 0 ] || fail "$build: the forms' table builds no form"
        calls_in "$dir/forms.obj" "${in_table[@]}"
        for form in "${forms[@]}"; do
            object=$dir/forced_$form.obj
            if "$clang_cl" "${flags[@]}" /DVELKOR_BUILDING /DVELKOR_FORM="VELKOR_FORM_${form^^}" \
                /Fo"$object" -- "$src/lib/velkor_strlset.cpp" >"$dir/errors" 2>&1; then
                continue
            fi
            rm -f "$object"
            grep -q 'error: "VELKOR_FORM: ' "$dir/errors" ||
                fail "$build: VELKOR_FORM_${form^^} does not compile: $(head -5 "$dir/errors")"
        done
        object=$dir/shipped.obj
        if ! "$clang_cl" "${flags[@]}" /DVELKOR_BUILDING /Fo"$object" -- "$src/lib/velkor_strlset.cpp" >"$dir/errors" 2>&1; then
            fail "$build: velkor_strlset.cpp does not compile: $(head -5 "$dir/errors")"
            continue
        fi
        calls_in "$object" "$symbol"
        expected=$(level_ships "$level" "$fast")
        [ -f "$dir/forced_$expected.obj" ] || { fail "$build: the $expected form does not build"; continue; }
        shipped_code=$(code_of "$object" "$symbol") && forced_code=$(code_of "$dir/forced_$expected.obj" "$symbol") &&
            [ "$shipped_code" = "$forced_code" ] || fail "$build: velkor_strlset is not the $expected form"
        for form in "${forms[@]}"; do
            [ "$expected" != plain ] || [ "$form" = plain ] || [ ! -f "$dir/forced_$form.obj" ] ||
                fail "$build: the $form form builds at $level"
        done
        size=$(code_size "$object" "$symbol") || size=0
        max_code=$(code_budget "$level")
        [ "$size" -gt 0 ] && [ "$size" -le "$max_code" ] || fail "$build: velkor_strlset is $size bytes of code, more than $max_code"
        stack=$(stack_of "$dir/velkor_strlset.su" velkor_strlset) || stack=
        [[ $stack =~ ^[0-9]+$ ]] && [ "$stack" -le "$max_stack" ] || fail "$build: velkor_strlset's stack: '$stack'"
        echo "ok   $build: the $expected form, $size bytes of code, $stack of stack"
    done

    # The header, as C and as C++ with and without /Zc:__cplusplus.
    cd "$work"
    before=$failures
    cat >"$work/use.c" <<'C'
#include <velkor.h>
size_t use(char *s);
size_t use(char *s) { return velkor_strlset(s, '*', 8); }
C
    cat >"$work/use.cpp" <<'CXX'
extern "C" {
#include <velkor.h>
}
static_assert(noexcept(velkor_strlset(nullptr, 0, 0)), "velkor_strlset is declared noexcept");
extern "C" VELKOR_EXPORT size_t velkor_strlset(char *str, int ch, size_t size) noexcept;
size_t use(char *s);
size_t use(char *s) { char a[4] = "abc"; return velkor_strlset(s, '*', 8) + velkor::strlset(a, '-'); }
CXX
    prelude "$work/$name-c.h" "$triple" /TC ""
    for std in c11 c17; do
        for macro in "" /DVELKOR_STATIC; do
            "$clang_cl" --target="$triple" /TC /std:$std /W4 /WX -Xclang -ffreestanding /FI"$work/$name-c.h" \
                /I"$src/include" $macro /c /Fo"$work/use.obj" -- "$work/use.c" >"$work/errors" 2>&1 ||
                fail "$name header as C, /std:$std $macro: $(head -5 "$work/errors")"
        done
    done
    prelude "$work/$name-199711.h" "$triple" /TP 199711L
    for std in c++14 c++17 c++20; do
        case $std in c++14) old=201402L ;; c++17) old=201703L ;; c++20) old=202002L ;; esac
        for zc in "" /Zc:__cplusplus; do
            header=$work/$name-199711.h
            [ -z "$zc" ] || header=$work/$name.h
            for macro in "" /DVELKOR_STATIC; do
                "$clang_cl" --target="$triple" /TP /std:$std /permissive- /W4 /WX -Xclang -ffreestanding $zc \
                    /FI"$header" /I"$src/include" $macro /c /Fo"$work/use.obj" -- "$work/use.cpp" >"$work/errors" 2>&1 ||
                    fail "$name header as C++, /std:$std (_MSVC_LANG $old) ${zc:-without /Zc:__cplusplus} $macro: $(head -5 "$work/errors")"
            done
        done
    done
    [ $failures != "$before" ] || echo "ok   $name header: C11, C17, C++14, C++17, C++20 with and without /Zc:__cplusplus"
done <<<"$targets"
if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "cl.exe's spelling passed: $(cut -f1 <<<"$targets" | tr '\n' ' ')at ${levels[*]}"
