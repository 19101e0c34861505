#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every promise about a built object of the library, read with the
# target's own binutils (GNU or LLVM) by tests/object_facts.sh against
# the budgets and targets of tests/object_targets.txt: velkor_strlset and
# every form call nothing (no undefined symbol, no call instruction, no
# call through a relocation, a PLT or a branch to other code, on any
# CPU), stay within the code and stack budgets of their level, carry the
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
# usage: check_objects.sh forms SOURCE_DIR COMPILE_COMMANDS NM OBJDUMP READELF FORMS_OBJECT SHIPPED_OBJECT OPTIONS
#   The tests' build of every form (lib/form_list.h) against the shipped
#   object: both compiled with every option of the library's list
#   (OPTIONS, ;-separated as CMake lists them), the forms' with every
#   option the shipped one is; marked as the shipped one is, and on x86
#   each form entered through endbr where velkor_strlset is; no call; each
#   form that runs here within the budget.
# usage: check_objects.sh compile SOURCE_DIR CMAKE [TARGET...]
#   Compiles the library's sources itself, as the library's build compiles
#   them (the flags' facts from cmake/flag_facts.cmake), for each TARGET
#   of the table (without one: every target used by "compile") at every
#   level of its style: the forms' table, each form forced and
#   velkor_strlset as shipped. Each within its stack and code budget (the
#   stack from -fstack-usage), calling nothing, marked; a block form
#   forced where shipped_form.h does not build it is refused with its
#   #error, at a level that ships the plain pass naming VELKOR_FORM_PLAIN;
#   velkor_strlset is the form the level ships; a VELKOR_FORM without a
#   value is an error; for the targets used by "kernel", a user of the
#   header compiles with VELKOR_NO_SPAN. Prints a table of code/stack
#   bytes per form.
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=object_facts.sh
. "$here/object_facts.sh"
mode=${1:-}
[ $# -ge 3 ] || { echo "usage: $0 library|forms|compile SOURCE_DIR ..." >&2; exit 2; }
src=$(cd "$2" && pwd)
shift 2
status=0
fail() { echo "FAIL: $*"; status=1; }
# The forms, as lib/form_list.h names them.
read -r -a forms <<<"$(sed -n 's/^VELKOR_FORM_ROW(\([a-z0-9_]*\), .*/\1/p' "$src/lib/form_list.h" | tr '\n' ' ')"
[ ${#forms[@]} -gt 0 ] || { echo "FAIL: lib/form_list.h names no form"; exit 1; }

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
    commands=$1
    binutils "$2" "$3" "$4"
    local forms_object=$5 shipped_object=$6 options=$7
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

# compile: one target at one level, into its directory: a row of the
# table in row, and each failure a line of fail.
measure() {
    local name=$1 uses=$2 triple=$3 compiler=$4 fast=$5 flags=$6 level=$7 dir=$8
    local tools cxx
    tools=$(row_tools "$compiler" "$triple")
    IFS='|' read -r cxx nm objdump readelf <<<"$tools"
    local -a cxx_command
    read -r -a cxx_command <<<"$cxx $flags"
    mkdir -p "$dir"
    cd "$dir"
    fail() { echo "FAIL $name $level: $*" >>fail; }
    local -a facts
    read -r -a facts <<<"$("$cmake" -DFLAGS="$flags $level" -P "$src/cmake/flag_facts.cmake")"
    local -a all=("${cxx_command[@]}" "${common[@]}" "$level" "${facts[@]}")
    local code_max stack_max ships thunk=()
    code_max=$(code_budget "$level") stack_max=$(stack_budget) ships=$(level_ships "$level" "$fast")
    # bounds_of OBJECT SYMBOL: its code bytes and stack bytes, or a failure.
    bounds_of() {
        local size stack
        size=$(code_size "$1" "$2") && stack=$(stack_of "${1%.o}.su" "$2") ||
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
    # The forms' table: each form built here, or not, for the reason
    # shipped_form.h gives.
    if ! "${all[@]}" -I"$src/lib" -c "$src/lib/form_table.cpp" -o forms.o 2>errors; then
        fail "the forms' table does not compile: $(head -3 errors)"
        echo "| $name | $level | - | - | - | - | - |" >row
        return
    fi
    # gcc's -O0 -fPIC on i686 calls the GOT's thunk in every function.
    [[ $(format_of forms.o) != elf32-i386 || $level != -O0 ]] || thunk=(--pc-thunk)
    local row="" shipped="" form object built symbols in_table=()
    symbols=$("$nm" forms.o)
    for form in "${forms[@]}"; do
        built=$(awk -v name="velkor_strlset_$form" '$NF == name { print "yes" }' <<<"$symbols")
        [ -z "$built" ] || in_table+=("velkor_strlset_$form")
        # Forced, the form builds where the table has it, and nowhere else.
        object=forced_$form.o
        local upper=${form^^}
        if "${all[@]}" -DVELKOR_FORM="VELKOR_FORM_$upper" -I"$src/include" \
            -c "$src/lib/velkor_strlset.cpp" -o "$object" 2>errors; then
            checked "$object" "VELKOR_FORM_$upper" velkor_strlset
            row="$row | $(bounds_of "$object" velkor_strlset)"
            if [ -n "$built" ]; then
                bounds_of forms.o "velkor_strlset_$form" >/dev/null
            else
                fail "VELKOR_FORM_$upper builds, but the forms' table has no $form form here"
            fi
        elif grep -q '#error "VELKOR_FORM: ' errors && [ -z "$built" ]; then
            # The target's fastest form, where the level ships the plain
            # pass: that is the reason.
            [ "$ships" != plain ] || [ "$form" != "$fast" ] || grep -q '#error "VELKOR_FORM: .*VELKOR_FORM_PLAIN' errors ||
                fail "VELKOR_FORM_$upper is refused without naming VELKOR_FORM_PLAIN: $(grep -m1 '#error' errors)"
            row="$row | refused"
        else
            fail "VELKOR_FORM_$upper does not compile: $(grep -m3 error errors || head -3 errors)"
            row="$row | -"
        fi
    done
    if [ ${#in_table[@]} -gt 0 ]; then
        checked forms.o "the forms' object" "${in_table[@]}"
    else
        fail "the forms' table builds no form"
    fi
    # The shipped form: the forced form whose code it is.
    "${all[@]}" -I"$src/include" -c "$src/lib/velkor_strlset.cpp" -o shipped.o 2>errors ||
        { fail "velkor_strlset.cpp does not compile: $(head -3 errors)"; echo "| $name | $level | - $row |" >row; return; }
    checked shipped.o velkor_strlset velkor_strlset
    # Where two forms compile to the same code (gcc's pairs and unaligned
    # words), the one expected is the one shipped.
    local code
    code=$(code_of shipped.o velkor_strlset)
    for form in "$ships" "${forms[@]}"; do
        [ -f "forced_$form.o" ] || continue
        [ "$code" != "$(code_of "forced_$form.o" velkor_strlset)" ] || { shipped=$form; break; }
    done
    [ "$shipped" = "$ships" ] || fail "velkor_strlset is the ${shipped:-unknown} form, not the $ships one"
    echo "| $name | $level | ${shipped:-?} | $(bounds_of shipped.o velkor_strlset)$row |" >row
    # Once per target: no value for VELKOR_FORM is an error; kernel-style
    # builds compile a user of the header that keeps <span> out.
    if [ "$level" = -O2 ]; then
        ! "${all[@]}" -DVELKOR_FORM -I"$src/include" -c "$src/lib/velkor_strlset.cpp" \
            -o none.o 2>errors || fail "a VELKOR_FORM with no value builds"
        grep -q '#error "VELKOR_FORM names no form' errors || fail "a VELKOR_FORM with no value: $(head -3 errors)"
        if [[ ,$uses, == *,kernel,* ]]; then
            printf '#include <velkor.h>\nsize_t use(char *s) { char a[4] = "ab"; return velkor_strlset(s, 1, 2) + velkor::strlset(a, 1); }\n' >use.cpp
            "${all[@]}" -DVELKOR_NO_SPAN -I"$src/include" -c use.cpp -o use.o 2>errors ||
                fail "a user of the header does not compile with VELKOR_NO_SPAN: $(head -3 errors)"
        fi
    fi
}

compile() {
    cmake=$1
    shift
    common=(-std=c++20 -Wall -Wextra -Wpedantic -Werror -fno-exceptions -fno-rtti -fvisibility=hidden -fstack-usage)
    local rows name uses triple compiler fast flags
    if [ $# -eq 0 ]; then
        rows=$(target_rows compile)
    else
        rows=$(target_rows | awk -F'\t' -v names=" $* " 'index(names, " " $1 " ")')
        [ "$(wc -l <<<"$rows")" -eq $# ] && [ -n "$rows" ] || { echo "FAIL: the table has no target of '$*'"; exit 1; }
    fi
    # Every compiler and its binutils, before anything is measured.
    while IFS=$'\t' read -r name uses triple compiler fast flags; do
        local cxx tool
        IFS='|' read -r cxx nm objdump readelf <<<"$(row_tools "$compiler" "$triple")"
        for tool in "${cxx%% *}" "$nm" "$objdump" "$readelf"; do
            command -v "$tool" >/dev/null || { echo "FAIL: $tool not found, for $name"; exit 1; }
        done
        [ "$compiler" != clang-cl ] || { echo "FAIL: $name is clang-cl's: tests/msvc_test.sh compiles it"; exit 1; }
    done <<<"$rows"
    local jobs dirs=() index=0 level
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    trap 'exit 130' INT TERM
    jobs=$(nproc 2>/dev/null || echo 2)
    while IFS=$'\t' read -r name uses triple compiler fast flags; do
        for level in $(levels gnu); do
            index=$((index + 1))
            dirs+=("$work/$index")
            while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
            (measure "$name" "$uses" "$triple" "$compiler" "$fast" "$flags" "$level" "$work/$index") &
        done
    done <<<"$rows"
    wait
    echo "| target | level | shipped | velkor_strlset |$(printf ' %s |' "${forms[@]}")"
    echo "|---|---|---|---:|$(printf -- '---:|%.0s' "${forms[@]}")"
    local dir
    for dir in "${dirs[@]}"; do
        if [ -f "$dir/row" ]; then cat "$dir/row"; else echo "FAIL: no result in $dir"; status=1; fi
    done
    echo "(code bytes/stack bytes; refused: shipped_form.h's #error, the forms' table marking the form not built here)"
    for dir in "${dirs[@]}"; do
        [ ! -f "$dir/fail" ] || { cat "$dir/fail"; status=1; }
    done
    [ $status != 0 ] || echo "object checks passed: ${#dirs[@]} builds, each within its stack and code budget, calling nothing, marked, shipping its form"
}

case $mode in
library) [ $# -ge 6 ] || { echo "usage: $0 library SOURCE_DIR COMPILE_COMMANDS NM OBJDUMP READELF LIBRARY OBJECT [START_FILES]" >&2; exit 2; }
    library "$@" ;;
forms) [ $# -eq 7 ] || { echo "usage: $0 forms SOURCE_DIR COMPILE_COMMANDS NM OBJDUMP READELF FORMS_OBJECT SHIPPED_OBJECT OPTIONS" >&2; exit 2; }
    forms "$@" ;;
compile) compile "$@" ;;
*) echo "usage: $0 library|forms|compile SOURCE_DIR ..." >&2; exit 2 ;;
esac
exit $status
