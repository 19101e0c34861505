#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What cmake/cpus.txt, the table of Linux CPUs, gives:
#   tools/cpus.sh           writes cmake/cpus.json, each CPU's configure,
#                           build, test and workflow presets, which
#                           CMakePresets.json includes, and the CPU table of
#                           docs/platforms.md
#   tools/cpus.sh --check   fails, naming the difference, where those two,
#                           .ci/packages.txt (g++-TRIPLE) or the code sizes
#                           of docs/platforms.md (tools/insn_count.sh, its
#                           targets) do not follow the table; text only,
#                           nothing is built
#   tools/cpus.sh --rows    the table's rows, checked, one a line with the
#                           columns tab-separated ("-" for none)
# Every workflow preset made here has a display name starting "Cross-built
# Linux:", by which .ci/run finds them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=$root/cmake/cpus.txt
presets=$root/cmake/cpus.json
page=$root/docs/platforms.md
block=$root/tools/generated_block.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

usage() {
    echo "usage: $0 [--check | --rows]" >&2
    exit 2
}
[ $# -le 1 ] || usage
mode=${1:-write}
[[ $mode == write || $mode == --check || $mode == --rows ]] || usage

# rows: the table's lines, each checked, tab-separated.
rows() {
    local line=0 name triple qemu pagesize link flags clang machine
    local -A seen=()
    while read -r name triple qemu pagesize link flags clang machine; do
        line=$((line + 1))
        [[ -z $name || $name == '#'* ]] && continue
        local where="$table:$line"
        [[ $name =~ ^[a-z][a-z0-9_]*$ ]] || { echo "$where: bad name '$name'" >&2; return 1; }
        [ -z "${seen[$name]:-}" ] || { echo "$where: $name comes twice" >&2; return 1; }
        seen[$name]=1
        [[ $triple =~ ^[a-z0-9_]+-linux-gnu[a-z0-9]*$ ]] || { echo "$where: bad triple '$triple'" >&2; return 1; }
        [[ $qemu =~ ^qemu-[a-z0-9]+$ ]] || { echo "$where: bad qemu program '$qemu'" >&2; return 1; }
        [[ $pagesize =~ ^(-|[0-9]+K)$ ]] || { echo "$where: page is - or e.g. 8K, not '$pagesize'" >&2; return 1; }
        [[ $link =~ ^(-|static)$ ]] || { echo "$where: link is - or static, not '$link'" >&2; return 1; }
        [[ $flags =~ ^(-|-[^\"\\]+)$ && $clang =~ ^(-|-[^\"\\]+)$ ]] ||
            { echo "$where: bad flags '$flags' or clang flags '$clang'" >&2; return 1; }
        [[ -n $machine && $machine != *[\"\\]* ]] || { echo "$where: no machine, or one with \" or \\" >&2; return 1; }
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
            "$name" "$triple" "$qemu" "$pagesize" "$link" "$flags" "$clang" "$machine"
    done <"$table"
}

rows >"$work/rows"
[ -s "$work/rows" ] || { echo "$table: no CPU" >&2; exit 1; }
if [ "$mode" = --rows ]; then
    cat "$work/rows"
    exit 0
fi

# presets_json: cmake/cpus.json. Each CPU inherits the hidden bases of
# cmake/presets-bases.json, which it includes for that.
presets_json() {
    local name triple qemu pagesize link flags clang machine kind sep
    local pages cache
    echo '{'
    echo '  "version": 6,'
    echo '  "vendor": {"velkor": "written by tools/cpus.sh from cmake/cpus.txt: change that table, then run the script"},'
    echo '  "include": ["presets-bases.json"],'
    for kind in configure build test workflow; do
        echo "  \"${kind}Presets\": ["
        sep=
        while IFS=$'\t' read -r name triple qemu pagesize link flags clang machine; do
            printf '%s' "$sep"
            sep=$',\n'
            case $kind in
            configure)
                pages=
                [ "$pagesize" = - ] || pages=", ${pagesize%K} KiB pages"
                cache="\"VELKOR_CROSS_TRIPLE\": \"$triple\", \"VELKOR_CROSS_QEMU\": \"$qemu\""
                if [ "$flags" != - ]; then
                    cache="$cache, \"CMAKE_C_FLAGS\": \"${flags//,/ }\", \"CMAKE_CXX_FLAGS\": \"${flags//,/ }\""
                fi
                if [ "$link" = static ]; then
                    cache="$cache, \"BUILD_SHARED_LIBS\": \"OFF\", \"CMAKE_EXE_LINKER_FLAGS\": \"-static\""
                fi
                printf '    {\n      "name": "%s",\n      "inherits": "linux-cross",\n' "$name"
                printf '      "displayName": "Tests cross-built for %s (%s%s), run under %s",\n' \
                    "$triple" "$machine" "$pages" "$qemu"
                printf '      "cacheVariables": {%s}\n    }' "$cache"
                ;;
            build) printf '    {"name": "%s", "configurePreset": "%s"}' "$name" "$name" ;;
            test) printf '    {"name": "%s", "inherits": "checks", "configurePreset": "%s"}' "$name" "$name" ;;
            workflow)
                printf '    {\n      "name": "%s",\n' "$name"
                printf '      "displayName": "Cross-built Linux: %s, run under %s",\n' "$triple" "$qemu"
                printf '      "steps": [\n'
                printf '        {"type": "configure", "name": "%s"},\n' "$name"
                printf '        {"type": "build", "name": "%s"},\n' "$name"
                printf '        {"type": "test", "name": "%s"}\n' "$name"
                printf '      ]\n    }'
                ;;
            esac
        done <"$work/rows"
        printf '\n  ]%s\n' "$([ $kind = workflow ] || echo ,)"
    done
    echo '}'
}

# cpu_table: the rows of docs/platforms.md's table of Linux CPUs.
cpu_table() {
    local name triple qemu pagesize link flags clang machine notes
    echo '| CPU (preset) | machine | triple | run under | page |'
    echo '|---|---|---|---|---|'
    while IFS=$'\t' read -r name triple qemu pagesize link flags clang machine; do
        notes=
        [ "$flags" = - ] || notes="; built with \`${flags//,/ }\`"
        printf '| `%s` | %s%s | `%s` | `%s` | %s |\n' "$name" "$machine" "$notes" "$triple" "$qemu" \
            "$([ "$pagesize" = - ] && echo '4 KiB' || echo "${pagesize%K} KiB")"
    done <"$work/rows"
}

presets_json >"$work/cpus.json"
cpu_table >"$work/table"
if [ "$mode" = write ]; then
    cp "$work/cpus.json" "$presets"
    "$block" set "$page" cpus <"$work/table"
    exit 0
fi

status=0
differs() {
    echo "$1 does not follow cmake/cpus.txt; run tools/cpus.sh and commit the result:"
    diff -u "$2" "$3" || true
    status=1
}
cmp -s "$work/cpus.json" "$presets" || differs cmake/cpus.json "$presets" "$work/cpus.json"
"$block" get "$page" cpus >"$work/page-table"
cmp -s "$work/table" "$work/page-table" || differs "docs/platforms.md's CPU table" "$work/page-table" "$work/table"

# Each CPU's compiler is on the CI's list of packages.
while IFS=$'\t' read -r name triple _; do
    grep -qx "g++-$triple" "$root/.ci/packages.txt" ||
        { echo ".ci/packages.txt: no line g++-$triple for $name"; status=1; }
done <"$work/rows"

# The code sizes measured: of every target of tools/insn_count.sh (x86_64,
# every CPU of the table, then its clang-only targets), in its order.
"$block" get "$page" insn_count >"$work/sizes"
measured=$(awk -F ' *[|] *' '/^[|] [a-z]/ && $2 != "target" { print $2 }' "$work/sizes" | tr '\n' ' ')
"$root/tools/insn_count.sh" --targets >"$work/targets"
grep -qx x86_64 "$work/targets" || { echo "tools/insn_count.sh --targets names no x86_64: $(cat "$work/targets")"; exit 1; }
wanted=$(tr '\n' ' ' <"$work/targets")
[ "$measured" = "$wanted" ] ||
    { echo "docs/platforms.md: the code sizes are of '$measured', not of '$wanted'; run tools/insn_count.sh"; status=1; }

[ $status = 0 ] && echo "cmake/cpus.json, docs/platforms.md and .ci/packages.txt follow cmake/cpus.txt ($(wc -l <"$work/rows") CPUs)"
exit $status
