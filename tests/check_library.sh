#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the built library as a linker and loader see it, with the target's
# own binutils (GNU or LLVM): for an ELF shared library, its only export
# and that export's version, its soname, no dependency at all, bind-now;
# for a DLL, its only export and no runtime DLL of the compiler's; its
# control-flow protection marks on x86-64 and aarch64 (an ELF archive's
# too); that velkor_strlset calls into no other code, on any CPU, and
# that its machine code stays within max_size bytes.
# usage: check_library.sh LIBRARY OBJECT NM OBJDUMP READELF MAX_SIZE [START_FILES]
#   START_FILES: the toolchain's crti.o, whose marks the library keeps.
#   LIBRARY: the shared library, DLL or static archive, or a program that
#   links the static library.
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
lib=$1 obj=$2 nm=$3 objdump=$4 readelf=$5 max_size=$6 start_files=${7:-}
status=0
marks_checked=yes
fail() { echo "FAIL: $*"; status=1; }

case "$lib" in
*.so | *.so.*)
    # Defined dynamic symbols: velkor_strlset at its version, and the
    # version node's own absolute symbol, which the linker adds (as some
    # targets' linkers add section symbols, which name no code).
    symbols=$("$readelf" --dyn-syms -W "$lib")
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
    headers=$("$objdump" -p "$lib")
    exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" |
        sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | tr '\n' ' ')
    [ "$exports" = "velkor_strlset " ] || fail "the DLL does not export just velkor_strlset: $exports"
    imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr '\n' ' ')
    case "$imports" in *libstdc++* | *libgcc* | *libwinpthread*) fail "needs the compiler's runtime: $imports" ;; esac
    code_file=$lib
    # lld-link and link.exe keep no symbol table in the DLL (the PDB has
    # its symbols): the object's code is read.
    dll_symbols=$("$nm" "$lib" 2>&1 || true)
    [[ $dll_symbols != *"no symbols"* ]] || code_file=$obj
    ;;
*.a)
    code_file=$obj
    ;;
*)
    # A program linking the static library: with link-time optimisation
    # its objects hold no machine code (and no marks), and the program does.
    code_file=$lib
    marks_checked=no
    ;;
esac

# The object's disassembly shows its relocations, each on a line of its
# own led by a tab ("OFFSET: TYPE VALUE"); the linked code's shows calls
# through the PLT as <NAME@plt>.
object_dump=$("$objdump" -dr --no-show-raw-insn "$obj")
format=$(sed -n 's/.*file format \(.*\)/\1/p' <<<"$object_dump" | sed -n 1p)
code_dump=$object_dump
[ "$code_file" = "$obj" ] || code_dump=$("$objdump" -d --no-show-raw-insn "$code_file")

# The object's named symbols, "ADDRESS SECTION NAME" (COFF: nm's type for
# the section), by which another symbol at NAME's address is an alias.
elf_symbols=
if [[ $format == elf* ]]; then
    elf_symbols=$("$readelf" -sW "$obj")
    defined=$(awk '$1 ~ /^[0-9]+:$/ && NF >= 8 && $(NF - 1) != "UND" && $4 != "SECTION" && $4 != "FILE" { print $2, $(NF - 1), $NF }' <<<"$elf_symbols")
else
    defined=$("$nm" --defined-only "$obj")
fi

# Undefined symbols of the object, but for the linker's own tables
# (i386 PIC, PowerPC64 ELFv2, MIPS o32 PIC). nm lists SPARC's register
# symbols (STT_REGISTER), which name no code, as undefined and nameless.
undefined_symbols=$("$nm" -u "$obj")
undefined=$(awk 'NF >= 2 && $NF !~ /^(_GLOBAL_OFFSET_TABLE_|\.TOC\.|_gp_disp)$/ { print $NF }' <<<"$undefined_symbols")
[ -z "$undefined" ] || fail "the object refers to other code: $undefined"
nameless=$(awk 'NF == 1' <<<"$undefined_symbols" | wc -l)
registers=$(awk '$4 == "REGISTER" && $7 == "UND"' <<<"$elf_symbols" | wc -l)
[ "$nameless" = "$registers" ] ||
    fail "$nameless nameless undefined symbols, of which $registers are register symbols"

# A process keeps its shadow stack and indirect-branch tracking (x86-64)
# or branch target identification (aarch64) only if every object it loads
# is marked for them. The library's object must be; the linked library
# keeps the marks only where the toolchain's start files carry them too.
case "$format" in
elf64-x86-64) marks='x86 feature: IBT, SHSTK' ;;
elf64-littleaarch64) marks='AArch64 feature: BTI, PAC' ;;
*) marks='' ;;
esac
[ $marks_checked = yes ] || marks=''
marked() {
    local notes
    notes=$("$readelf" -n "$1")
    grep -q "$marks" <<<"$notes"
}
if [ -n "$marks" ]; then
    marked "$obj" ||
        fail "the object is not marked '$marks': $("$readelf" -n "$obj" | grep -i feature || echo no property note)"
    case "$lib" in
    *.so | *.so.*)
        if [ -n "$start_files" ] && marked "$start_files"; then
            marked "$lib" || fail "the library is not marked '$marks', though $start_files is"
        elif ! marked "$lib"; then
            marks="$marks (the object; the start files ${start_files:-?} carry no marks, so the library does not either)"
        fi
        ;;
    esac
fi

# code DUMP NAME: NAME's lines in an objdump disassembly. PowerPC64's
# ELFv1 names a function's code .NAME, and NAME its descriptor.
code() {
    awk -v a="<$2>:" -v b="<.$2>:" '$NF == a || $NF == b { p = 1; next } p && /^$/ { exit } p' <<<"$1"
}

# check_function NAME: NAME calls into no other code, and its machine code
# stays within max_size bytes (compilers turn byte loops into memset calls,
# and copies into memcpy calls). A call into other code is a relocation
# within NAME's code to an undefined symbol, to another named symbol of
# the object (but for NAME's aliases), or to a PLT, on any CPU; references
# to sections and local labels (.NAME: constants, jump tables) stay within
# the object. An object of link-time optimisation holds no machine code,
# and the linked code no relocations: a call out from it goes through the
# PLT.
check_function() {
    local name=$1 linked type value target place found=
    linked=$(code "$code_dump" "$name")
    [ -n "$linked" ] || { fail "no machine code found for $name in $code_file"; return; }
    place=$(awk -v name="$name" '$NF == name { print $1, $2; exit }' <<<"$defined")
    while read -r type value; do
        target=${value%%[+-]0x*}
        if [[ $type == *PLT* ]] || { [ -n "$target" ] && grep -qxF -- "$target" <<<"$undefined"; }; then
            found="$found $type $value;"
        elif [[ -n $target && $target != "$name" && $target != .* ]] &&
            awk -v t="$target" -v p="$place" '$NF == t && $1 " " $2 != p { f = 1 } END { exit !f }' <<<"$defined"; then
            found="$found $type $value;"
        fi
    done < <(code "$object_dump" "$name" | sed -n 's/^\t\{1,\}[0-9a-f]\{1,\}:[[:space:]]\{1,\}//p')
    found="$found$(grep -E '@plt>' <<<"$linked" | tr '\n' ';' || true)"
    [ -z "$found" ] || fail "$name calls out:$found"

    local sized_symbols sections size_hex size
    sized_symbols=$("$nm" -S "$code_file")
    size_hex=$(awk -v name="$name" '$NF == name && NF == 4 { print $2; exit }' <<<"$sized_symbols")
    size=$(printf '%d' "0x${size_hex:-0}")
    # COFF records no symbol sizes; the object's code is velkor_strlset
    # alone, in one .text section or, with a COMDAT section a function
    # (MSVC's /Gy, which /O2 implies), in several.
    if [ -z "$size_hex" ]; then
        sections=$("$objdump" -h "$obj")
        for size_hex in $(awk '$2 ~ /^\.text/ { print $3 }' <<<"$sections"); do
            size=$((size + 0x$size_hex))
        done
    fi
    [ "$size" -gt 0 ] || fail "no size recorded for $name"
    [ "$size" -le "$max_size" ] || fail "$name is $size bytes, more than $max_size"
    checked="$checked, $name calls nothing and is $size bytes (at most $max_size)"
}
checked=
check_function velkor_strlset

[ $status = 0 ] && echo "library checks passed ($format): velkor_strlset is the only export${marks:+, marked $marks}$checked"
exit $status
