#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the built library as a linker and loader see it, with the target's
# own binutils (GNU or LLVM): for an ELF shared library, its only export
# and that export's version, its soname, no dependency at all, bind-now;
# for a DLL, its only export and no runtime DLL of the compiler's; its
# control-flow protection marks on x86-64 and aarch64 (an ELF archive's
# too); that velkor_strlset refers to no symbol outside its
# object and contains no call instruction of any CPU the project builds
# for (compilers turn byte loops into memset calls, and copies into
# memcpy calls); and that its machine code stays within max_size bytes.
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
    exports=$(awk 'NF >= 8 && $1 ~ /^[0-9]+:$/ && $7 != "UND" && $4 != "SECTION" &&
             !($7 == "ABS" && $8 ~ /^VELKOR_1\.0(@|$)/) { print $8 }' <<<"$symbols" | sort -u | tr '\n' ' ')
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

# Undefined symbols of the object, but for the linker's own tables
# (i386 PIC, PowerPC64 ELFv2).
undefined_symbols=$("$nm" -u "$obj")
undefined=$(awk '$NF !~ /^(_GLOBAL_OFFSET_TABLE_|\.TOC\.)$/ { print $NF }' <<<"$undefined_symbols")
[ -z "$undefined" ] || fail "the object refers to other code: $undefined"

# Relocations (shown for an object) are joined to the instruction they
# patch (GNU objdump puts one space before the type, LLVM's more), so
# that a call shows which symbol it reaches.
disassembly=$("$objdump" -dr --no-show-raw-insn "$code_file")
dump=$(awk '/^[[:space:]]+[0-9a-f]+:[[:space:]]+R_/ { line = line " " $0; next } { if (NR > 1) print line; line = $0 } END { print line }' <<<"$disassembly")
format=$(sed -n 's/.*file format \(.*\)/\1/p' <<<"$dump" | sed -n 1p)
code=$(awk '/<velkor_strlset>:$/ { p = 1; next } p && /^$/ { exit } p' <<<"$dump")
[ -n "$code" ] || fail "no machine code found for velkor_strlset in $code_file"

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

# Each CPU's call instructions (a return through a link register is not one:
# PowerPC's blr, MIPS's jr ra and RISC-V's ret are left out).
case "$format" in
*x86-64* | *i386*) calls='call[lq]?' ;;
*aarch64*) calls='bl|blr' ;;
*arm*) calls='bl|blx' ;;
*riscv*) calls='call|jal|jalr|tail' ;;
*mips*) calls='jal|jalr|jalx|bal|bgezal|bltzal' ;;
*powerpc*) calls='bl|bla|bctrl|blrl' ;;
*s390*) calls='brasl|basr|bras|balr|bal' ;;
*) fail "no call pattern for file format '$format'"; calls='call' ;;
esac
found=$(grep -E "@plt|[[:space:]]($calls)([[:space:]]|\$)" <<<"$code" || true)
[ -z "$found" ] || fail "velkor_strlset calls out:
$found"

sized_symbols=$("$nm" -S "$code_file")
size_hex=$(awk '$NF == "velkor_strlset" && NF == 4 { print $2; exit }' <<<"$sized_symbols")
# COFF records no symbol sizes; the object's code is velkor_strlset alone.
if [ -z "$size_hex" ]; then
    sections=$("$objdump" -h "$obj")
    size_hex=$(awk '$2 == ".text" { print $3; exit }' <<<"$sections")
fi
size=$(printf '%d' "0x${size_hex:-0}")
[ "$size" -gt 0 ] || fail "no size recorded for velkor_strlset"
[ "$size" -le "$max_size" ] || fail "velkor_strlset is $size bytes, more than $max_size"

[ $status = 0 ] && echo "library checks passed ($format): velkor_strlset is the only export${marks:+, marked $marks}, calls nothing, $size bytes (at most $max_size)"
exit $status
