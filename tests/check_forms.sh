#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the tests' build of every form against the shipped library's
# object: both compiled with every option of the library's list, the
# forms' with every option the shipped one is (read from the build's
# compile commands), the forms' object carrying the
# control-flow marks the shipped one carries (x86-64's IBT and SHSTK,
# aarch64's BTI and PAC) and, on x86, each form entered through endbr
# where velkor_strlset is; no form referring to any symbol outside the
# object (a call into other code needs one: memset, memcpy, a runtime);
# each form that runs here within MAX_SIZE bytes.
# usage: check_forms.sh COMPILE_COMMANDS FORMS_OBJECT SHIPPED_OBJECT NM OBJDUMP READELF MAX_SIZE OPTIONS FORM...
#   OPTIONS: the library's compile options, ;-separated as CMake lists them.
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
commands=$1 forms_object=$2 shipped_object=$3 nm=$4 objdump=$5 readelf=$6 max_size=$7 options=$8
shift 8
status=0
fail() { echo "FAIL: $*"; status=1; }

# The compile command of an object, from compile_commands.json.
command_of() {
    local object=${1##*/}
    grep -F "\"command\": " "$commands" | grep -F -- "-o " | grep -F -- "$object" | sed -n 1p
}
[ -s "$commands" ] || { echo "FAIL: no compile commands in $commands"; exit 1; }
# Every option of the library's list reaches both objects, and every option
# the shipped object is compiled with (the build type's, the user's, the
# list's) reaches the forms' too; definitions and paths aside.
IFS=';' read -r -a required <<<"$options"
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

notes_of() {
    local notes
    notes=$("$readelf" -n "$1" 2>/dev/null || true)
    grep -E 'x86 feature|AArch64 feature' <<<"$notes" | sed 's/^[[:space:]]*//' || true
}
format=$("$objdump" -f "$shipped_object" | sed -n 's/.*file format \(.*\)/\1/p' | sed -n 1p)
[ -n "$format" ] || { echo "FAIL: $objdump cannot read $shipped_object"; exit 1; }
case "$format" in
elf64-x86-64) marks='x86 feature: IBT, SHSTK' entry=endbr64 ;;
elf64-littleaarch64) marks='AArch64 feature: BTI, PAC' entry='' ;;
*) marks='' entry='' ;;
esac
case "$format" in
elf*)
    [ "$(notes_of "$forms_object")" = "$(notes_of "$shipped_object")" ] ||
        fail "the forms' object is marked '$(notes_of "$forms_object")', the shipped one '$(notes_of "$shipped_object")'"
    [ -z "$marks" ] || grep -qF "$marks" <<<"$(notes_of "$forms_object")" ||
        fail "the forms' object is not marked '$marks'"
    ;;
esac

# As the library checks read them: the linker's own tables aside, and
# SPARC's register symbols, which nm lists nameless.
undefined_symbols=$("$nm" -u "$forms_object")
undefined=$(awk 'NF >= 2 && $NF !~ /^(_GLOBAL_OFFSET_TABLE_|\.TOC\.|_gp_disp)$/ { print $NF }' <<<"$undefined_symbols")
[ -z "$undefined" ] || fail "the forms refer to other code: $undefined"

disassembly=$("$objdump" -d --no-show-raw-insn "$forms_object" "$shipped_object")
# The first instruction of a function, as objdump shows it.
entry_of() {
    awk -v name="<$1>:" '$NF == name { getline; sub(/^[[:space:]]*[0-9a-f]+:[[:space:]]*/, ""); print $1; exit }' <<<"$disassembly"
}
shipped_entry=$(entry_of velkor_strlset)
sized_symbols=$("$nm" -S "$forms_object")
checked=()
for form in "$@"; do
    symbol=velkor_strlset_$form
    size_hex=$(awk -v name="$symbol" '$NF == name && NF == 4 { print $2; exit }' <<<"$sized_symbols")
    if [ -z "$size_hex" ]; then
        # COFF records no sizes; a form that does not run here has no code.
        grep -q " $symbol\$" <<<"$sized_symbols" || { echo "skip $form: not built for this CPU"; continue; }
    else
        size=$(printf '%d' "0x$size_hex")
        [ "$size" -le "$max_size" ] || fail "$symbol is $size bytes, more than $max_size"
    fi
    if [[ -n $entry || $shipped_entry == endbr* ]] && [[ $(entry_of "$symbol") != "${entry:-$shipped_entry}" ]]; then
        fail "$symbol starts with $(entry_of "$symbol"), not ${entry:-$shipped_entry} as velkor_strlset does"
    fi
    checked+=("$form${size:+ ($size bytes)}")
    size=
done
[ ${#checked[@]} -gt 0 ] || fail "no form found in $forms_object"
[ $status = 0 ] && echo "form checks passed ($format): ${checked[*]}; every option of the library's, its marks '$(notes_of "$shipped_object" | tr '\n' ' ')', no reference to other code"
exit $status
