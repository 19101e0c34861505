#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an MSVC-ABI velkor.dll as Windows' loader sees it, read with
# llvm-readobj: it imports nothing (no DLL, not even delay-loaded), exports
# velkor_strlset alone, has no entry point, and carries the protections an
# MSVC user expects of a DLL: ASLR with a 64-bit base (DYNAMIC_BASE,
# HIGH_ENTROPY_VA), DEP (NX_COMPAT), Control Flow Guard (GUARD_CF, and a
# load configuration whose table of valid call targets holds
# velkor_strlset) and CET shadow stacks (CET_COMPAT); and it names its
# .pdb by the file's name alone.
# usage: pe_checks.sh LLVM_READOBJ DLL
set -euo pipefail
readobj=$1 dll=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }
shown=()

read_dll() {
    local out=$work/$1
    shift
    "$readobj" "$@" "$dll" >"$out"
    grep -q '^Format: COFF-x86-64$' "$out" ||
        { echo "FAIL: $readobj $* $dll printed no x64 COFF image:"; cat "$out"; exit 1; }
    echo "$out"
}
headers=$(read_dll headers --file-headers)
debug=$(read_dll debug --coff-debug-directory)
imports=$(read_dll imports --coff-imports)
exports=$(read_dll exports --coff-exports)
config=$(read_dll config --coff-load-config)

# Imports: llvm-readobj prints an Import or DelayImport block for each DLL.
found=$(sed -n 's/^ *\(Delay\)\{0,1\}Import {$/&/p' "$imports" | wc -l)
[ "$found" = 0 ] || fail "the DLL imports: $(sed -n 's/^ *Name: //p' "$imports" | tr '\n' ' ')"

# Exports: each Export block's name, but for the unused slot of ordinal 0
# (no name, RVA 0).
names=$(awk '/^ *Name:/ { name = $2 } /^ *RVA:/ { if (name != "" || $2 != "0x0") print name; name = "" }' "$exports" |
    tr '\n' ' ')
[ "$names" = "velkor_strlset " ] || fail "the DLL does not export just velkor_strlset: '$names'"
export_rva=$(awk '/^ *Name: velkor_strlset$/ { getline; print $2 }' "$exports")

entry=$(sed -n 's/^ *AddressOfEntryPoint: //p' "$headers")
[ "$entry" = 0x0 ] || fail "the DLL has an entry point: '$entry'"
grep -q '^ *IMAGE_FILE_DLL ' "$headers" || fail "the image is not a DLL"
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT GUARD_CF; do
    line=$(grep -E "^ *IMAGE_DLL_CHARACTERISTICS_$flag " "$headers" || true)
    [ -n "$line" ] || fail "the DLL is not marked $flag"
    shown+=("${line#"${line%%[! ]*}"}")
done
# The .pdb, named without the folder it was built in, so that the DLL is
# the same from any folder.
pdb=$(sed -n 's/^ *PDBFileName: //p' "$debug")
[ "$pdb" = velkor.pdb ] || fail "the DLL names its .pdb '$pdb', not velkor.pdb"
shown+=("PDBFileName: $pdb")
line=$(grep -E '^ *IMAGE_DLL_CHARACTERISTICS_EX_CET_COMPAT ' "$debug" || true)
[ -n "$line" ] || fail "the DLL is not marked CET_COMPAT (an ExtendedDLLCharacteristics debug entry)"
shown+=("${line#"${line%%[! ]*}"}")

# Control Flow Guard: instrumented (0x100), with a table of call targets
# (0x400) that holds velkor_strlset, at the image base plus its RVA.
guard_flags=$(sed -n 's/^ *GuardFlags: //p' "$config")
if [ -z "$guard_flags" ]; then
    fail "the DLL has no load configuration with GuardFlags"
else
    (((guard_flags & 0x100) && (guard_flags & 0x400))) ||
        fail "GuardFlags $guard_flags lack CF_INSTRUMENTED (0x100) or CF_FUNCTION_TABLE_PRESENT (0x400)"
    shown+=("GuardFlags: $guard_flags")
fi
base=$(sed -n 's/^ *ImageBase: //p' "$headers")
targets=$(sed -n '/^GuardFidTable \[/,/^\]/s/^ *\(0x[0-9A-Fa-f]*\)$/\1/p' "$config")
if [[ -n $base && -n $export_rva ]]; then
    want=$(printf '0x%X' $((base + export_rva)))
    grep -qix -- "$want" <<<"$targets" ||
        fail "Control Flow Guard's table of call targets lacks velkor_strlset ($want): $(tr '\n' ' ' <<<"$targets")"
fi

[ $status = 0 ] &&
    echo "PE checks passed: imports nothing, exports velkor_strlset alone, no entry point; $(printf '%s; ' "${shown[@]}")velkor_strlset in the table of call targets"
exit $status
