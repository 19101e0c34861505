#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The size of velkor_strlset's code in WebAssembly: lib/velkor_strlset.cpp
# of this tree compiled alone for wasm32 and wasm64 by clang 14 and by
# Emscripten's em++, at -O2 and -Os. The size is the function's body as
# llvm-objdump-14 -d shows it, from its first instruction to the end of
# its last (llvm-nm gives wasm functions no size).
# It compiles with the library's options, as a build writes them
# (library_options.txt).
# usage: tools/wasm_sizes.sh OPTIONS_TXT          writes the table into docs/platforms.md
#        tools/wasm_sizes.sh OPTIONS_TXT --check  fails where the page's table differs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page=$root/docs/platforms.md
[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: $0 OPTIONS_TXT [--check]" >&2; exit 2; }
mode=${2:-write}
[[ $mode == write || $mode == --check ]] || { echo "usage: $0 OPTIONS_TXT [--check]" >&2; exit 2; }
# shellcheck source=../tests/object_facts.sh
. "$root/tests/object_facts.sh"
read_options "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

for pair in clang++:clang em++:emscripten llvm-objdump-14:llvm-14; do
    command -v "${pair%%:*}" >/dev/null || { echo "${pair%%:*} not found; install Debian's ${pair#*:}" >&2; exit 1; }
done
# Debian's emscripten finds its JavaScript modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
flags=("${gnu_options[@]}" -I"$root/include" -c "$root/lib/velkor_strlset.cpp")

# body_size OBJECT: bytes from velkor_strlset's first instruction to the
# end of its last.
body_size() {
    llvm-objdump-14 -d "$1" >"$work/listing"
    awk '
        function hex(text,   i, value) {
            value = 0
            for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
            return value
        }
        /^[0-9a-f]+ <velkor_strlset>:$/ { inside = 1; next }
        inside && /^[0-9a-f]+ </ { inside = 0 }
        # An instruction: "ADDRESS: BYTE BYTE ...<tab>mnemonic".
        inside && match($0, /^ *[0-9a-f]+: ([0-9a-f][0-9a-f] )+/) {
            split(substr($0, 1, RLENGTH), part, ":")
            sub(/^ */, "", part[1])
            address = hex(part[1])
            bytes = split(part[2], octets, " ")
            if (first == "") first = address
            end = address + bytes
        }
        END {
            if (first == "") exit 1
            print end - first
        }' "$work/listing" || { echo "llvm-objdump-14 -d $1 shows no instruction of velkor_strlset:" >&2; cat "$work/listing" >&2; exit 1; }
}

clang_version=$(clang++ --version | sed -n '1s/^\(.*clang version [0-9.]*\).*/\1/p')
em_version=$(em++ --version | sed -n '1s/^emcc .* \([0-9][0-9.]*\) .*/\1/p')
[[ -n $clang_version && -n $em_version ]] || { echo "clang++ --version or em++ --version printed no version" >&2; exit 1; }
{
    echo "| target | compiler | -O2 | -Os |"
    echo "|---|---|---:|---:|"
    for row in wasm32:clang++:--target=wasm32 wasm64:clang++:--target=wasm64 Emscripten:em++:; do
        IFS=: read -r name compiler target <<<"$row"
        sizes=()
        for level in -O2 -Os; do
            "$compiler" ${target:+"$target"} "$level" "${flags[@]}" -o "$work/$name$level.o"
            sizes+=("$(body_size "$work/$name$level.o")")
        done
        echo "| $name | \`$compiler\` | ${sizes[0]} | ${sizes[1]} |"
    done
    echo
    echo "$clang_version, Emscripten $em_version; \`COMPILER [--target=TARGET] LEVEL\` and the library's options, \`${gnu_options[*]}\`"
} >"$work/table"

if [[ $mode == --check ]]; then
    "$root/tools/generated_block.sh" get "$page" wasm_sizes >"$work/page"
    diff -u --label "docs/platforms.md (wasm_sizes)" --label "tools/wasm_sizes.sh" "$work/page" "$work/table" ||
        { echo "docs/platforms.md's WebAssembly sizes are not a fresh count: run tools/wasm_sizes.sh with a build's library_options.txt"; exit 1; }
    echo "docs/platforms.md's WebAssembly sizes are a fresh count"
else
    "$root/tools/generated_block.sh" set "$page" wasm_sizes <"$work/table"
    cat "$work/table"
fi
