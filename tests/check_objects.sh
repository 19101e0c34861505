#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every promise about a built object of the library, read with the
# target's own binutils (GNU or LLVM) by tests/object_facts.sh against
# the budgets and targets of tests/object_targets.txt: velkor_strlset and
# every form call nothing (no undefined symbol but AVR's two start-up
# hooks, no call instruction, no call through a relocation, a PLT or a
# branch to other code, on any CPU, ELF, PE or wasm), stay within the code and stack budgets of their level, carry the
# control-flow marks of x86-64 and aarch64, and the form shipped is the
# one the level and the target ship.
#
# usage: check_objects.sh library SOURCE_DIR COMPILE_COMMANDS NM OBJDUMP READELF LIBRARY OBJECT [START_FILES]
#   A build's library as a linker and loader see it: for an ELF shared
#   library, its only export and that export's version, its soname, no
#   dependency at all, bind-now; for a DLL, its only export and no runtime
#   DLL of the compiler's; the object's marks (an ELF archive's too), and
#   the shared library's where the START_FILES (the toolchain's crti.o)
#   carry them; no call, in the object and in the linked code; the code
#   within the budget of the level the object is compiled at (read from
#   COMPILE_COMMANDS). LIBRARY: the shared library, DLL or static archive,
#   or a program that links the static library (link-time optimisation:
#   the objects hold the compiler's IR, the program the code, no marks).
# usage: check_objects.sh forms SOURCE_DIR FORMS_TXT COMPILE_COMMANDS NM OBJDUMP READELF FORMS_OBJECT SHIPPED_OBJECT OPTIONS
#   The tests' build of every form (FORMS_TXT: the build's forms.txt)
#   against the shipped object: both compiled with every option of the
#   library's list (OPTIONS, ;-separated as CMake lists them), the forms'
#   with every option the shipped one is; marked as the shipped one is, and
#   on x86 each form entered through endbr where velkor_strlset is; no
#   call; each form that runs here within the budget.
# usage: check_objects.sh compile SOURCE_DIR CMAKE FORMS_TXT OPTIONS_TXT --use USE | TARGET...
#                                 [--run X32_SWEEP VALGRIND [VALGRIND_OPTION...]]
#   Compiles the library's sources itself with the library's options as
#   the build lists them (OPTIONS_TXT, its library_options.txt; the flags'
#   facts from cmake/flag_facts.cmake), for each TARGET of the table, or
#   each used by USE, at every level of its style (GNU's, or cl.exe's for
#   clang-cl rows, with GNU's spellings poisoned): the forms' table, each
#   form forced and velkor_strlset as shipped. Each within its stack and
#   code budget, calling nothing, marked; a form forced where
#   shipped_form.h does not build it is refused by its static_assert,
#   with the reason, never a plain form, every block form where the
#   level's row says so; velkor_strlset is the form the level ships; a
#   VELKOR_FORM without a value is an error; for the targets used by
#   "refused", the sources stop with an #error that names the flag they
#   need, and are checked with it; for the targets used by
#   "kernel", a user of the header compiles with VELKOR_NO_SPAN; for
#   clang-cl rows, the header under every C and C++ standard. With --run,
#   the code of velkor_strlset and of each form of the x32 rows' objects
#   is run by X32_SWEEP, natively and under valgrind. Prints a table of
#   code/stack bytes per form. A block form refused at a level whose row
#   says the block forms are built must be one the CPU does not run: the
#   same reason at every level.
# usage: check_objects.sh sizes SOURCE_DIR CMAKE OPTIONS_TXT OUT_DIR [--forms TARGET] [TARGET...]
#        check_objects.sh sizes SOURCE_DIR --rows
#   The code sizes of tools/insn_count.sh: velkor_strlset as shipped, with
#   the library's options as compile takes them, by gcc at -O2 and -Os
#   and clang at -O2, for the host (x86_64), each Linux CPU of
#   cmake/cpus.txt and the table's rows used by "count" (clang's alone);
#   each calling nothing, marked, within its stack and code budget. Writes
#   the objects into OUT_DIR/TARGET/ (gcc-O2.o, gcc-Os.o, clang-O2.o) and
#   their sizes into OUT_DIR/sizes, "TARGET TRIPLE GCC_O2 GCC_OS CLANG_O2"
#   a line ("–" for none). --forms: TARGET's aligned and unaligned forms
#   by gcc at -O2 too, checked alike (aligned-O2.o, unaligned-O2.o).
#   --rows: its targets, tab-separated.
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=object_facts.sh
. "$here/object_facts.sh"
mode=${1:-}
[ $# -ge 3 ] || { echo "usage: $0 library|forms|compile|sizes SOURCE_DIR ..." >&2; exit 2; }
src=$(cd "$2" && pwd)
shift 2
status=0
fail() { echo "FAIL: $*"; status=1; }
# need_tools NAME "COMMAND...|NM|OBJDUMP|READELF": each on PATH, or the
# check fails before anything is compiled.
need_tools() {
    local cxx nm objdump readelf tool
    IFS='|' read -r cxx nm objdump readelf <<<"$2"
    for tool in "${cxx%% *}" "$nm" "$objdump" "$readelf"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool not found, for $1"; exit 1; }
    done
}
# slot: waits until fewer jobs run in the background than there are
# processors, and eight.
slot() {
    local jobs
    jobs=$(nproc 2>/dev/null || echo 2)
    [ "$jobs" -le 8 ] || jobs=8
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
}

# The compile command of an object, from compile_commands.json.
command_of() {
    local object=${1##*/}
    grep -F "\"command\": " "$commands" | grep -E -- '-o |/Fo' | grep -F -- "$object" | sed -n 1p
}
# level_of OBJECT: the level its compile command gives last, as the
# compiler reads it: GNU's, or cl.exe's where the command is in its
# style (/Fo names the object), which takes - for / too.
level_of() {
    local command level
    command=$(command_of "$1")
    level=$(grep -oE -- ' [-/]O(fast|[0-3sgzdx])?[ "]' <<<"$command" | tail -n 1 | tr -d ' "')
    if [[ $command == *' /Fo'* ]]; then
        case ${level#?} in
        '' | Od) echo /Od ;;
        O1) echo /O1 ;;
        *) echo /O2 ;;
        esac
        return
    fi
    case $level in
    '') echo -O0 ;;
    -O) echo -O1 ;;
    -Ofast) echo -O3 ;;
    -Oz) echo -Os ;;
    *) echo "$level" ;;
    esac
}

# no_calls [OPTION...] FILE SYMBOL...: a failure for each call out.
no_calls() {
    local problems
    problems=$(calls_out "$@")
    [ -z "$problems" ] || fail "$(for a; do [[ $a == --* ]] || { echo "${a##*/}"; break; }; done) calls out: $(tr '\n' ';' <<<"$problems")"
}

# within FILE SYMBOL BUDGET: SYMBOL's code is within BUDGET bytes; its
# size in size.
within() {
    size=$(code_size "$1" "$2") || { fail "no size for $2 in ${1##*/}"; size=?; return; }
    [ "$size" -le "$3" ] || fail "$2 is $size bytes of code in ${1##*/}, more than $3"
}

library() {
    commands=$1
    binutils "$2" "$3" "$4"
    local lib=$5 obj=$6 start_files=${7:-} level budget format marks code_file marks_checked=yes
    [ -s "$commands" ] || { echo "FAIL: no compile commands in $commands"; exit 1; }
    level=$(level_of "$obj")
    budget=$(code_budget "$level")
    case "$lib" in
    *.so | *.so.*)
        # Defined dynamic symbols: velkor_strlset at its version, and the
        # version node's own absolute symbol, which the linker adds (as some
        # targets' linkers add section symbols, which name no code).
        local symbols exports dynamic soname needed
        symbols=$("$readelf" --dyn-syms -W "$lib")
        grep -q 'Symbol table' <<<"$symbols" || { echo "FAIL: $readelf lists no dynamic symbols of $lib"; exit 1; }
        # (Alpha's readelf adds a column, e.g. [NOPV], before the section's.)
        exports=$(awk 'NF >= 8 && $1 ~ /^[0-9]+:$/ && $(NF - 1) != "UND" && $4 != "SECTION" &&
                 !($(NF - 1) == "ABS" && $NF ~ /^VELKOR_1\.0(@|$)/) { print $NF }' <<<"$symbols" | sort -u | tr '\n' ' ')
        [ "$exports" = "velkor_strlset@@VELKOR_1.0 " ] ||
            fail "exports are not just velkor_strlset@@VELKOR_1.0: $exports"
        dynamic=$("$readelf" -d "$lib")
        soname=$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")
        [ "$soname" = "libvelkor.so.1" ] || fail "soname is '$soname'"
        needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | tr '\n' ' ')
        [ -z "$needed" ] || fail "depends on other libraries: $needed"
        grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "not linked with -z now"
        code_file=$lib
        ;;
    *.dll)
        local headers exports imports
        headers=$("$objdump" -p "$lib")
        grep -q 'Ordinal/Name Pointer' <<<"$headers" || { echo "FAIL: $objdump shows no export table of $lib"; exit 1; }
        exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
            sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | tr '\n' ' ')
        [ "$exports" = "velkor_strlset " ] || fail "the DLL does not export just velkor_strlset: $exports"
        imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')
        case "$imports" in *libstdc++* | *libgcc* | *libwinpthread*) fail "needs the compiler's runtime: $imports" ;; esac
        code_file=$lib
        # lld-link and link.exe keep no symbol table in the DLL (the PDB has
        # its symbols): the object's code is read.
        [[ $("$nm" "$lib" 2>&1 || true) != *"no symbols"* ]] || code_file=$obj
        ;;
    *.a) code_file=$obj ;;
    *)
        code_file=$lib
        marks_checked=no
        ;;
    esac

    format=$(format_of "$obj")
    if [ $marks_checked = yes ]; then
        no_calls "$obj" velkor_strlset
    else
        # The IR's symbols, as nm reads them through the compiler's plugin.
        local undefined
        undefined=$("$nm" -u "$obj" | awk 'NF >= 2 && $NF !~ /^(_GLOBAL_OFFSET_TABLE_|\.TOC\.|_gp_disp)$/ { print $NF }')
        [ -z "$undefined" ] || fail "the object refers to other code: $undefined"
    fi
    [ "$code_file" = "$obj" ] || no_calls --linked "$code_file" velkor_strlset
    within "$code_file" velkor_strlset "$budget"

    marks=$(marks_for "$format")
    [ $marks_checked = yes ] || marks=
    if [ -n "$marks" ]; then
        grep -qF "$marks" <<<"$(marks_of "$obj")" ||
            fail "the object is not marked '$marks': $(marks_of "$obj" | tr '\n' ' ')"
        case "$lib" in
        *.so | *.so.*)
            if [ -n "$start_files" ] && grep -qF "$marks" <<<"$(marks_of "$start_files")"; then
                grep -qF "$marks" <<<"$(marks_of "$lib")" || fail "the library is not marked '$marks', though $start_files is"
            elif ! grep -qF "$marks" <<<"$(marks_of "$lib")"; then
                marks="$marks (the object; the start files ${start_files:-?} carry no marks, so the library does not either)"
            fi
            ;;
        esac
    fi
    [ $status != 0 ] || echo "library checks passed ($format, $level): velkor_strlset is the only export${marks:+, marked $marks}, calls nothing and is $size bytes (at most $budget)"
}

forms() {
    read_forms "$1" || exit 1
    commands=$2
    binutils "$3" "$4" "$5"
    local forms_object=$6 shipped_object=$7 options=$8
    [ -s "$commands" ] || { echo "FAIL: no compile commands in $commands"; exit 1; }
    # Every option of the library's list reaches both objects, and every
    # option the shipped object is compiled with (the build type's, the
    # user's, the list's) reaches the forms' too; definitions and paths aside.
    local -a required
    IFS=';' read -r -a required <<<"$options"
    local shipped_compile forms_compile shipped_options every_option object compile option
    shipped_compile=$(command_of "$shipped_object")
    forms_compile=$(command_of "$forms_object")
    [ -n "$shipped_compile" ] && [ -n "$forms_compile" ] ||
        { echo "FAIL: no compile command for $shipped_object or $forms_object in $commands"; exit 1; }
    shipped_options=$(sed 's/.*"command": "//; s/",$//' <<<"$shipped_compile" | tr ' ' '\n' |
        awk 'NR > 1 && /^-/ && !/^-[DIoc]/ && !/^-M/')
    every_option=$(printf '%s\n' "${required[@]}" $shipped_options | awk 'NF && !seen[$0]++')
    for object in "$shipped_object" "$forms_object"; do
        compile=$(command_of "$object")
        for option in $every_option; do
            [ -z "$option" ] || grep -qF -- " $option " <<<"$compile " ||
                fail "${object##*/} is compiled without $option"
        done
    done

    local format marks entry='' level budget
    format=$(format_of "$shipped_object")
    level=$(level_of "$forms_object")
    budget=$(code_budget "$level")
    marks=$(marks_for "$format")
    [ "$format" != elf64-x86-64 ] || entry=endbr64
    if [[ $format == elf* ]]; then
        [ "$(marks_of "$forms_object")" = "$(marks_of "$shipped_object")" ] ||
            fail "the forms' object is marked '$(marks_of "$forms_object")', the shipped one '$(marks_of "$shipped_object")'"
        [ -z "$marks" ] || grep -qF "$marks" <<<"$(marks_of "$forms_object")" ||
            fail "the forms' object is not marked '$marks'"
    fi

    local disassembly shipped_entry defined form symbol built=() checked=()
    disassembly=$("$objdump" -d --no-show-raw-insn "$forms_object" "$shipped_object")
    # The first instruction of a function, as objdump shows it.
    entry_of() {
        awk -v name="<$1>:" '$NF == name { getline; sub(/^[[:space:]]*[0-9a-f]+:[[:space:]]*/, ""); print $1; exit }' <<<"$disassembly"
    }
    shipped_entry=$(entry_of velkor_strlset)
    defined=$("$nm" --defined-only "$forms_object")
    for form in "${forms[@]}"; do
        symbol=velkor_strlset_$form
        # A form that does not run here has no code.
        grep -q " $symbol\$" <<<"$defined" || { echo "skip $form: not built for this CPU"; continue; }
        built+=("$symbol")
        within "$forms_object" "$symbol" "$budget"
        if [[ -n $entry || $shipped_entry == endbr* ]] && [[ $(entry_of "$symbol") != "${entry:-$shipped_entry}" ]]; then
            fail "$symbol starts with $(entry_of "$symbol"), not ${entry:-$shipped_entry} as velkor_strlset does"
        fi
        checked+=("$form ($size bytes)")
    done
    [ ${#built[@]} -gt 0 ] || { fail "no form found in $forms_object"; return; }
    no_calls "$forms_object" "${built[@]}"
    [ $status != 0 ] || echo "form checks passed ($format, $level, at most $budget bytes): ${checked[*]}; every option of the library's, its marks '$(marks_of "$shipped_object" | tr '\n' ' ')', no call"
}

# GNU spellings cl.exe does not know, poisoned in its rows' compiles.
poisoned="__attribute__ __asm__ __asm asm __builtin_expect __builtin_sub_overflow __builtin_memcpy
    __builtin_memset __builtin_unreachable __vector_size__ __may_alias__ __typeof__ __extension__
    __has_builtin __has_attribute __int128 gnu"

# prelude CLANG_CL FILE TRIPLE LANGUAGE CPLUSPLUS: for a clang-cl row, the
# header forced into every compile, so that the source takes its cl.exe
# branch and any GNU spelling left there is an error. It includes the
# standard headers the library uses while clang's macros still stand (there
# is no Windows SDK: clang's own, freestanding), then removes every
# predefined macro that starts with __ but the standard's (cl.exe defines
# none of the rest) and those of the types and limits that clang's
# <stddef.h> reads each time it is included, and poisons GNU's spellings.
# CPLUSPLUS, where given, is the __cplusplus cl.exe has without
# /Zc:__cplusplus.
prelude() {
    local clang_cl=$1 file=$2 triple=$3 language=$4 cplusplus=$5 macros spelling
    : >empty.c
    macros=$("$clang_cl" --target="$triple" "$language" /std:"$([ "$language" = /TC ] && echo c17 || echo c++20)" \
        -Xclang -ffreestanding -Xclang -dM /E -- empty.c 2>&1)
    grep -q '^#define _MSC_VER ' <<<"$macros" || { fail "clang-cl printed no macros for $triple: $macros"; return 1; }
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

# msvc_header CLANG_CL TRIPLE: the header in cl.exe's spelling as C11 and
# C17, and as C++14, 17 and 20 with and without /Zc:__cplusplus, each with
# and without VELKOR_STATIC, with the same noexcept declaration as the
# library's.
msvc_header() {
    local clang_cl=$1 triple=$2 std macro zc old header
    cat >use.c <<'C'
#include <velkor.h>
size_t use(char *s);
size_t use(char *s) { return velkor_strlset(s, '*', 8); }
C
    cat >use.cpp <<'CXX'
extern "C" {
#include <velkor.h>
}
static_assert(noexcept(velkor_strlset(nullptr, 0, 0)), "velkor_strlset is declared noexcept");
extern "C" VELKOR_EXPORT size_t velkor_strlset(char *str, int ch, size_t size) noexcept;
size_t use(char *s);
size_t use(char *s) { char a[4] = "abc"; return velkor_strlset(s, '*', 8) + velkor::strlset(a, '-'); }
CXX
    prelude "$clang_cl" c.h "$triple" /TC "" || { fail "no prelude for C"; return; }
    for std in c11 c17; do
        for macro in "" /DVELKOR_STATIC; do
            "$clang_cl" --target="$triple" /TC /std:$std /W4 /WX -Xclang -ffreestanding /FIc.h \
                /I"$src/include" $macro /c /Fouse.obj -- use.c >errors 2>&1 ||
                fail "the header as C, /std:$std $macro: $(head -5 errors)"
        done
    done
    prelude "$clang_cl" 199711.h "$triple" /TP 199711L || { fail "no prelude for C++"; return; }
    for std in c++14 c++17 c++20; do
        case $std in c++14) old=201402L ;; c++17) old=201703L ;; c++20) old=202002L ;; esac
        for zc in "" /Zc:__cplusplus; do
            header=199711.h
            [ -z "$zc" ] || header=prelude.h
            for macro in "" /DVELKOR_STATIC; do
                "$clang_cl" --target="$triple" /TP /std:$std /permissive- /W4 /WX -Xclang -ffreestanding $zc \
                    /FI"$header" /I"$src/include" $macro /c /Fouse.obj -- use.cpp >errors 2>&1 ||
                    fail "the header as C++, /std:$std (_MSVC_LANG $old) ${zc:-without /Zc:__cplusplus} $macro: $(head -5 errors)"
            done
        done
    done
}

# run_x32 OBJECT SYMBOL...: x32 code run where no x32 program can: each
# SYMBOL of OBJECT's .text, mapped below 4 GiB by x32_sweep, checked
# against the reference pass natively and with its string fenced under
# valgrind. The code must need no relocation, to be run where it is
# loaded.
run_x32() {
    local object=$1 symbol found result relocations
    shift
    relocations=$("$readelf" -rW "$object")
    if grep -q "Relocation section '.rela.text" <<<"$relocations"; then
        fail "${object##*/}'s code needs relocations: $(grep -A3 '.rela.text' <<<"$relocations" | tr '\n' ' ')"
        return
    fi
    "${objdump%objdump}objcopy" -O binary --only-section=.text "$object" "${object%.o}.text"
    for symbol; do
        found=$(symbol_of "$object" "$symbol") || { fail "no $symbol in ${object##*/} to run"; continue; }
        if result=$("$x32_sweep" "${object%.o}.text" "0x${found% *}" 2>&1) &&
            result=$result$'\n'$("${valgrind[@]}" "$x32_sweep" "${object%.o}.text" "0x${found% *}" 2>&1); then
            ran=$((ran + 1))
        else
            fail "$symbol run from ${object##*/}: $(head -20 <<<"$result")"
        fi
    done
}

# toolchain NAME USES TRIPLE COMPILER FLAGS LEVEL: the row's compiler and
# binutils (cxx, nm, objdump, readelf), its style (gnu or msvc), its
# objects' extension (ext), its C names' prefix, and in all its command
# with every option but the source's: the library's options as the build
# lists them, position independence but for bare and kernel rows, the
# control-flow flag of the CPU, the row's own flags, the level and its
# facts. For a clang-cl row, writes its prelude.h into the working
# directory.
toolchain() {
    local name=$1 uses=$2 triple=$3 compiler=$4 flags=$5 level=$6 tools
    local -a command own facts position=()
    tools=$(row_tools "$compiler" "$triple")
    IFS='|' read -r cxx nm objdump readelf <<<"$tools"
    read -r -a command <<<"$cxx"
    read -r -a own <<<"$flags"
    prefix='' style=gnu ext=o
    if [ "$compiler" = clang-cl ]; then
        style=msvc ext=obj
        # x86's C names start with _.
        [[ $triple != i?86-* ]] || prefix=_
        prelude "${command[0]}" prelude.h "$triple" /TP "" || return 1
        read -r -a facts <<<"$("$cmake" -DFLAGS="$level" -DSTYLE=MSVC -P "$src/cmake/flag_facts.cmake")"
        all=("${command[@]}" "${msvc_options[@]}" "${own[@]}" /permissive- /WX "$level" "${facts[@]}"
            -Xclang -ffreestanding /FIprelude.h /clang:-fstack-usage /I"$src/include" /I"$src/lib")
    else
        [[ ,$uses, == *,bare,* || ,$uses, == *,kernel,* ]] || position=("${pic_options[@]}")
        read -r -a facts <<<"$("$cmake" -DFLAGS="$flags $level" -P "$src/cmake/flag_facts.cmake")"
        # shellcheck disable=SC2046 # a flag or none
        all=("${command[@]}" "${gnu_options[@]}" "${position[@]}" $(control_flow_flag "$triple") "${own[@]}"
            -Werror -fstack-usage "$level" "${facts[@]}" -I"$src/include" -I"$src/lib")
    fi
    code_max=$(code_budget "$level") stack_max=$(stack_budget)
    thunk=()
}
# build OBJECT SOURCE [OPTION...]: SOURCE of lib/ compiled by the
# toolchain, its stack usage beside OBJECT, its errors in errors.
build() {
    local object=$1 source=$2
    shift 2
    if [ "$style" = msvc ]; then
        # clang-cl writes the stack usage into the working directory.
        "${all[@]}" "$@" /c /Fo"$object" -- "$src/lib/$source" >errors 2>&1 &&
            mv "${source%.cpp}.su" "${object%.obj}.su"
    else
        "${all[@]}" "$@" -c "$src/lib/$source" -o "$object" 2>errors
    fi
}
# bounds_of OBJECT SYMBOL: its code bytes and stack bytes, or a failure.
bounds_of() {
    local size stack
    size=$(code_size "$1" "$prefix$2") && stack=$(stack_of "${1%.*}.su" "$2") ||
        { fail "no size or stack usage for $2 in $1"; echo "?"; return; }
    [ "$size" -le "$code_max" ] || fail "$2 is $size bytes of code, more than $code_max"
    [ "$stack" -le "$stack_max" ] || fail "$2 takes $stack bytes of stack, more than $stack_max"
    echo "$size/$stack"
}
# checked OBJECT WHAT SYMBOL...: no call, and the marks of its format.
checked() {
    local object=$1 what=$2 problems marks
    shift 2
    problems=$(calls_out "${thunk[@]}" "$object" "$@")
    [ -z "$problems" ] || fail "$what calls out: $(tr '\n' ';' <<<"$problems")"
    marks=$(marks_for "$(format_of "$object")")
    [ -z "$marks" ] || grep -qF "$marks" <<<"$(marks_of "$object")" ||
        fail "$what is not marked '$marks': $(marks_of "$object" | tr '\n' ' ')"
}

# measure: one target at one level, into its directory: a row of the
# table in row, each failure a line of fail, the number of fills run
# (x32) in ran, and each form refused in refused, "FORM REASON" a line.
measure() {
    local name=$1 uses=$2 triple=$3 compiler=$4 fast=$5 flags=$6 level=$7 dir=$8 ran=0
    mkdir -p "$dir"
    cd "$dir"
    fail() { echo "FAIL $name $level: $*" >>fail; }
    toolchain "$name" "$uses" "$triple" "$compiler" "$flags" "$level" || { echo "| $name | $level | - |" >row; return; }
    # Refused: the row's flags alone stop the sources with an #error that
    # names the flag they need; with it added, the row is checked as any.
    if [[ ,$uses, == *,refused,* ]]; then
        local needed
        if build refused.$ext velkor_strlset.cpp -DVELKOR_BUILDING; then
            fail "velkor_strlset.cpp builds with the row's flags alone, where it must stop with an #error naming the flag it needs"
            echo "| $name | $level | built |" >row
            return
        fi
        needed=$(grep -m1 -F '#error' errors | sed 's/.*#error//' | grep -m1 -oE -- '-m[[:alnum:]=_-]+' || true)
        if [ -z "$needed" ]; then
            fail "velkor_strlset.cpp stops without an #error naming a flag: $(grep -m1 -F "#error" errors || head -3 errors)"
            echo "| $name | $level | - |" >row
            return
        fi
        name="$name $needed" flags="$flags $needed"
        toolchain "$name" "$uses" "$triple" "$compiler" "$flags" "$level"
    fi
    local ships blocks
    ships=$(level_ships "$level" "$fast") blocks=$(level_blocks "$level")
    # The forms' table: each form built here, or not, for the reason
    # shipped_form.h gives.
    if ! build "forms.$ext" form_table.cpp; then
        fail "the forms' table does not compile: $(grep -m3 error errors || head -3 errors)"
        echo "| $name | $level | - | - | - | - | - |" >row
        return
    fi
    # gcc's -O0 -fPIC on i686 calls the GOT's thunk in every function.
    [[ $(format_of "forms.$ext") != elf32-i386 || $level != -O0 ]] || thunk=(--pc-thunk)
    local row="" shipped="" form object built symbols reason in_table=()
    symbols=$("$nm" "forms.$ext")
    for form in "${forms[@]}"; do
        built=$(awk -v name="${prefix}velkor_strlset_$form" '$NF == name { print "yes" }' <<<"$symbols")
        [ -z "$built" ] || in_table+=("${prefix}velkor_strlset_$form")
        # Forced, the form builds where the table has it, and nowhere else.
        object=forced_$form.$ext
        local upper=${form^^}
        if build "$object" velkor_strlset.cpp -DVELKOR_BUILDING -DVELKOR_FORM="VELKOR_FORM_$upper"; then
            checked "$object" "VELKOR_FORM_$upper" "${prefix}velkor_strlset"
            row="$row | $(bounds_of "$object" velkor_strlset)"
            if [ -n "$built" ]; then
                bounds_of "forms.$ext" "velkor_strlset_$form" >/dev/null
            else
                fail "VELKOR_FORM_$upper builds, but the forms' table has no $form form here"
            fi
            [ "${form_kind[$form]}" = plain ] || [ "$blocks" != refused ] ||
                fail "VELKOR_FORM_$upper, of kind block, builds at $level"
        elif reason=$(grep -m1 -oE "VELKOR_FORM: VELKOR_FORM_$upper is not built here: [^\"]*[[:alnum:])]" errors) &&
            [ -z "$built" ]; then
            # Refused, with its reason; never a plain form, which is built
            # at every level, everywhere.
            [ "${form_kind[$form]}" != plain ] || fail "VELKOR_FORM_$upper, of kind plain, is refused: ${reason#*: }"
            printf '%s\t%s\n' "$form" "${reason#*built here: }" >>refused
            rm -f "$object"
            row="$row | refused"
        else
            fail "VELKOR_FORM_$upper does not compile, or is refused without its reason: $(grep -m3 error errors || head -3 errors)"
            rm -f "$object"
            row="$row | -"
        fi
    done
    if [ ${#in_table[@]} -gt 0 ]; then
        checked "forms.$ext" "the forms' object" "${in_table[@]}"
    else
        fail "the forms' table builds no form"
    fi
    # The shipped form: the forced form whose code it is.
    build "shipped.$ext" velkor_strlset.cpp -DVELKOR_BUILDING ||
        { fail "velkor_strlset.cpp does not compile: $(head -3 errors)"; echo "| $name | $level | - $row |" >row; return; }
    checked "shipped.$ext" velkor_strlset "${prefix}velkor_strlset"
    # Where two forms compile to the same code (gcc's pairs and unaligned
    # words), the one expected is the one shipped.
    local code
    code=$(code_of "shipped.$ext" "${prefix}velkor_strlset")
    for form in "$ships" "${forms[@]}"; do
        [ -f "forced_$form.$ext" ] || continue
        [ "$code" != "$(code_of "forced_$form.$ext" "${prefix}velkor_strlset")" ] || { shipped=$form; break; }
    done
    [ "$shipped" = "$ships" ] || fail "velkor_strlset is the ${shipped:-unknown} form, not the $ships one"
    echo "| $name | $level | ${shipped:-?} | $(bounds_of "shipped.$ext" velkor_strlset)$row |" >row
    # x32: the code of velkor_strlset and of each form, run.
    if [[ ,$uses, == *,x32,* ]] && [ -n "$x32_sweep" ]; then
        run_x32 shipped.o velkor_strlset
        [ ${#in_table[@]} -eq 0 ] || run_x32 forms.o "${in_table[@]}"
        echo "$ran" >ran
    fi
    # Once per target: no value for VELKOR_FORM is an error; kernel-style
    # builds compile a user of the header that keeps <span> out; the
    # header in cl.exe's spelling.
    if [ "$level" = "$(levels $style | tail -n 1)" ]; then
        ! build none.$ext velkor_strlset.cpp -DVELKOR_FORM || fail "a VELKOR_FORM with no value builds"
        grep -q 'VELKOR_FORM names no form' errors || fail "a VELKOR_FORM with no value: $(head -3 errors)"
        if [[ ,$uses, == *,kernel,* ]]; then
            printf '#include <velkor.h>\nsize_t use(char *s) { char a[4] = "ab"; return velkor_strlset(s, 1, 2) + velkor::strlset(a, 1); }\n' >use.cpp
            "${all[@]}" -DVELKOR_NO_SPAN -c use.cpp -o use.o 2>errors ||
                fail "a user of the header does not compile with VELKOR_NO_SPAN: $(head -3 errors)"
        fi
        [ $style != msvc ] || msvc_header "${cxx%% *}" "$triple"
    fi
}

compile() {
    cmake=$1
    read_forms "$2" || exit 1
    read_options "$3" || exit 1
    shift 3
    local rows name uses triple compiler fast flags selection=()
    x32_sweep='' valgrind=()
    while [ $# -gt 0 ]; do
        case $1 in
        --use)
            [ $# -ge 2 ] || { echo "usage: --use USE" >&2; exit 2; }
            rows=$(target_rows "$2") || exit 1
            shift 2
            ;;
        --run)
            [ $# -ge 3 ] || { echo "usage: --run X32_SWEEP VALGRIND [OPTION...]" >&2; exit 2; }
            x32_sweep=$(cd "$(dirname "$2")" && pwd)/${2##*/}
            shift 2
            valgrind=("$@")
            break
            ;;
        *)
            selection+=("$1")
            shift
            ;;
        esac
    done
    if [ ${#selection[@]} -gt 0 ]; then
        rows=$(target_rows | awk -F'\t' -v names=" ${selection[*]} " 'index(names, " " $1 " ")')
        local missing
        missing=$(printf '%s\n' "${selection[@]}" | grep -vxF -f <(cut -f1 <<<"$rows") || true)
        [ -z "$missing" ] ||
            { echo "FAIL: ${object_table#"$src"/} has no row $(tr '\n' ' ' <<<"$missing")for this target: add one, as docs/contributing.md says"; exit 1; }
    fi
    [ -n "${rows:-}" ] || { echo "usage: $0 compile ... --use USE | TARGET..." >&2; exit 2; }
    # Every compiler and its binutils, before anything is measured.
    while IFS=$'\t' read -r name uses triple compiler fast flags; do
        need_tools "$name" "$(row_tools "$compiler" "$triple")"
    done <<<"$rows"
    local dirs=() dir_name=() dir_level=() index=0 level style
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    trap 'exit 130' INT TERM
    while IFS=$'\t' read -r name uses triple compiler fast flags; do
        style=gnu
        [ "$compiler" != clang-cl ] || style=msvc
        for level in $(levels $style); do
            index=$((index + 1))
            dirs+=("$work/$index") dir_name+=("$name") dir_level+=("$level")
            slot
            (measure "$name" "$uses" "$triple" "$compiler" "$fast" "$flags" "$level" "$work/$index") &
        done
    done <<<"$rows"
    wait
    echo "| target | level | shipped | velkor_strlset |$(printf ' %s |' "${forms[@]}")"
    echo "|---|---|---|---:|$(printf -- '---:|%.0s' "${forms[@]}")"
    local dir ran=0
    for dir in "${dirs[@]}"; do
        if [ -f "$dir/row" ]; then cat "$dir/row"; else echo "FAIL: no result in $dir"; status=1; fi
        [ ! -f "$dir/ran" ] || ran=$((ran + $(cat "$dir/ran")))
    done
    echo "(code bytes/stack bytes; refused: shipped_form.h's static_assert, with the reason the form is not built here)"
    for dir in "${dirs[@]}"; do
        [ ! -s "$dir/fail" ] || { cat "$dir/fail"; status=1; }
    done
    # A block form refused where the level builds the block forms must be
    # one the CPU does not run: refused for the CPU's reason, which
    # shipped_form.h gives before the level's, the same at every level.
    local i j form reason other
    for i in "${!dirs[@]}"; do
        [ "$(level_blocks "${dir_level[i]}")" = built ] && [ -s "${dirs[i]}/refused" ] || continue
        while IFS=$'\t' read -r form reason; do
            for j in "${!dirs[@]}"; do
                [ "${dir_name[j]}" = "${dir_name[i]}" ] || continue
                other=$(awk -F'\t' -v form="$form" '$1 == form { print $2 }' "${dirs[j]}/refused" 2>/dev/null || true)
                [ "$other" != "$reason" ] || continue
                [ -n "$other" ] && other="refused at ${dir_level[j]} for another reason ($other)" || other="built at ${dir_level[j]}"
                echo "FAIL ${dir_name[i]} ${dir_level[i]}: VELKOR_FORM_${form^^} is refused where the block forms are built ($reason), but $other"
                status=1
                break
            done
        done <"${dirs[i]}/refused"
    done
    [ -z "$x32_sweep" ] || [ "$ran" -gt 0 ] || { echo "FAIL: no x32 code was run"; status=1; }
    [ $status != 0 ] || echo "object checks passed: ${#dirs[@]} builds, each within its stack and code budget, calling nothing, marked, shipping its form${x32_sweep:+; $ran fills of x32 run, natively and fenced under valgrind}"
}

# sized_rows: the targets that sizes compiles, "NAME TRIPLE COMPILERS
# GCC_FLAGS CLANG_FLAGS", tab-separated, flags comma-separated ("-" for
# none): the host, x86_64; each Linux CPU of cmake/cpus.txt (tools/cpus.sh
# --rows), gcc's with its flags, clang's with its clang column; then the
# table's rows used by count, clang's alone, with their flags.
sized_rows() {
    local rows name uses triple compiler fast flags clang machine
    printf 'x86_64\tx86_64-linux-gnu\tgcc,clang\t-\t-\n'
    rows=$("$src/tools/cpus.sh" --rows) || return 1
    while IFS=$'\t' read -r name triple _ _ _ flags clang machine; do
        [ -n "$machine" ] || { echo "tools/cpus.sh --rows printed an unexpected line: $name" >&2; return 1; }
        printf '%s\t%s\tgcc,clang\t%s\t%s\n' "$name" "$triple" "$flags" "$clang"
    done <<<"$rows"
    rows=$(target_rows count) || return 1
    while IFS=$'\t' read -r name uses triple compiler fast flags; do
        [ "$compiler" = clang ] || { echo "$object_table: $name, used by count, is not clang's" >&2; return 1; }
        flags=${flags// /,}
        printf '%s\t%s\tclang\t-\t%s\n' "$name" "$triple" "${flags:--}"
    done <<<"$rows"
}

# size NAME TRIPLE COMPILERS GCC_FLAGS CLANG_FLAGS DIR COMPARED: velkor_strlset as
# shipped by gcc at -O2 and -Os and by clang at -O2 (where clang has a back
# end for the triple), into DIR as gcc-O2.o, gcc-Os.o and clang-O2.o,
# each checked as compile checks the shipped object; each failure a line
# of DIR/fail, and in DIR/row "NAME TRIPLE GCC_O2 GCC_OS CLANG_O2", its
# code bytes, "–" for what is not built; where NAME is COMPARED, its forms too.
size() {
    local name=$1 triple=$2 compilers=$3 dir=$6 what compiler level flags object bounds err sizes=()
    mkdir -p "$dir"
    cd "$dir"
    fail() { echo "FAIL $name $what: $*" >>fail; }
    for what in "gcc -O2" "gcc -Os" "clang -O2"; do
        compiler=${what% *} level=${what#* }
        if [[ ,$compilers, != *,$compiler,* ]]; then
            sizes+=(–)
            continue
        fi
        if [ "$compiler" = clang ] && ! err=$(clang --target="$triple" -x c -c /dev/null -o /dev/null 2>&1); then
            grep -q "unknown target triple" <<<"$err" || fail "clang --target=$triple fails: $err"
            [ "$compilers" != clang ] || fail "clang has no back end for $triple"
            sizes+=(–)
            continue
        fi
        flags=$4
        [ "$compiler" = gcc ] || flags=$5
        [ "$flags" != - ] || flags=
        toolchain "$name" count "$triple" "$compiler" "${flags//,/ }" "$level"
        object=$compiler$level.o
        if ! build "$object" velkor_strlset.cpp -DVELKOR_BUILDING; then
            fail "velkor_strlset.cpp does not compile: $(head -3 errors)"
            sizes+=(?)
            continue
        fi
        checked "$object" velkor_strlset velkor_strlset
        bounds=$(bounds_of "$object" velkor_strlset)
        sizes+=("${bounds%/*}")
        # With --forms TARGET, TARGET's gcc forms beside, for insn_count.sh
        # to compare: the aligned one forced, and the unaligned one, which
        # gcc builds nowhere there, from the tool's own source.
        [ "$what $name" = "gcc -O2 $7" ] || continue
        build aligned-O2.o velkor_strlset.cpp -DVELKOR_BUILDING -DVELKOR_FORM=VELKOR_FORM_ALIGNED &&
            build unaligned-O2.o ../tools/insn_count_unaligned.cpp -DVELKOR_BUILDING ||
            { fail "a form does not compile: $(head -3 errors)"; continue; }
        for object in aligned-O2.o unaligned-O2.o; do
            checked $object "the ${object%-O2.o} form" velkor_strlset
            bounds_of $object velkor_strlset >/dev/null
        done
    done
    echo "$name $triple ${sizes[*]}" >row
}

sizes() {
    if [ "$1" = --rows ]; then
        [ $# -eq 1 ] || { echo "usage: $0 sizes SOURCE_DIR --rows" >&2; exit 2; }
        sized_rows
        return
    fi
    cmake=$1
    read_options "$2" || exit 1
    local out=$3 rows name triple compilers gcc_flags clang_flags compared=
    shift 3
    [ "${1:-}" != --forms ] || { compared=$2; shift 2; }
    rows=$(sized_rows) || exit 1
    if [ $# -gt 0 ]; then
        rows=$(awk -F'\t' -v names=" $* " 'index(names, " " $1 " ")' <<<"$rows")
        [ "$(wc -l <<<"$rows")" -eq $# ] && [ -n "$rows" ] ||
            { echo "FAIL: no sized target of '$*'; they are: $(sized_rows | cut -f1 | tr '\n' ' ')"; exit 1; }
    fi
    while IFS=$'\t' read -r name triple compilers gcc_flags clang_flags; do
        [[ ,$compilers, != *,gcc,* ]] || need_tools "$name" "$(row_tools gcc "$triple")"
        [[ ,$compilers, != *,clang,* ]] || need_tools "$name" "$(row_tools clang "$triple")"
    done <<<"$rows"
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    while IFS=$'\t' read -r name triple compilers gcc_flags clang_flags; do
        rm -rf "${out:?}/$name"
        slot
        (size "$name" "$triple" "$compilers" "$gcc_flags" "$clang_flags" "$out/$name" "$compared") &
    done <<<"$rows"
    wait
    : >"$out/sizes"
    echo "| target | gcc -O2 | gcc -Os | clang -O2 |"
    echo "|---|---:|---:|---:|"
    while IFS=$'\t' read -r name _; do
        if [ -s "$out/$name/row" ]; then
            cat "$out/$name/row" >>"$out/sizes"
            awk '{ print "| " $1 " | " $3 " | " $4 " | " $5 " |" }' "$out/$name/row"
        else
            echo "FAIL: no result for $name"
            status=1
        fi
    done <<<"$rows"
    echo "(code bytes of velkor_strlset; objects in $out/TARGET/)"
    while IFS=$'\t' read -r name _; do
        [ ! -s "$out/$name/fail" ] || { cat "$out/$name/fail"; status=1; }
    done <<<"$rows"
    [ $status != 0 ] || echo "object checks passed: $(wc -l <<<"$rows") targets sized, each object within its stack and code budget, calling nothing, marked"
}

case $mode in
library) [ $# -ge 6 ] || { echo "usage: $0 library SOURCE_DIR COMPILE_COMMANDS NM OBJDUMP READELF LIBRARY OBJECT [START_FILES]" >&2; exit 2; }
    library "$@" ;;
forms) [ $# -eq 8 ] || { echo "usage: $0 forms SOURCE_DIR FORMS_TXT COMPILE_COMMANDS NM OBJDUMP READELF FORMS_OBJECT SHIPPED_OBJECT OPTIONS" >&2; exit 2; }
    forms "$@" ;;
compile) [ $# -ge 4 ] || { echo "usage: $0 compile SOURCE_DIR CMAKE FORMS_TXT OPTIONS_TXT --use USE | TARGET... [--run X32_SWEEP VALGRIND [OPTION...]]" >&2; exit 2; }
    compile "$@" ;;
sizes) [ $# -ge 1 ] || { echo "usage: $0 sizes SOURCE_DIR CMAKE OPTIONS_TXT OUT_DIR [--forms TARGET] [TARGET...] | --rows" >&2; exit 2; }
    sizes "$@" ;;
*) echo "usage: $0 library|forms|compile|sizes SOURCE_DIR ..." >&2; exit 2 ;;
esac
exit $status
