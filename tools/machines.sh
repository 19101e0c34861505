#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What cmake/machines.txt, the table of machines, gives:
#   tools/machines.sh           writes the machine table of docs/platforms.md
#   tools/machines.sh --check   fails where that table differs, or where a
#                               workflow preset (cmake --list-presets=workflow)
#                               has no line of the table, or a line names a
#                               preset that does not exist; the Linux CPUs'
#                               presets are those of tools/cpus.sh --rows.
#                               Text only, nothing is built
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
table=$root/cmake/machines.txt
page=$root/docs/platforms.md
block=$root/tools/generated_block.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

usage() {
    echo "usage: $0 [--check]" >&2
    exit 2
}
[ $# -le 1 ] || usage
mode=${1:-write}
[[ $mode == write || $mode == --check ]] || usage

# rows: the table's lines, each checked, the columns tab-separated; a
# preset-only line ends after its "-".
rows() {
    local line=0 text presets machine tested size result extra preset
    while IFS= read -r text; do
        line=$((line + 1))
        [[ -z $text || $text == '#'* ]] && continue
        local where="$table:$line"
        [[ $text != *$'\t'* ]] || { echo "$where: a tab; the columns are separated by ' | '" >&2; return 1; }
        text=${text//' | '/$'\t'}
        IFS=$'\t' read -r presets machine tested size result extra <<<"$text"
        [[ $presets == cpus.txt || $presets =~ ^[a-z0-9-]+(,[a-z0-9-]+)*$ ]] ||
            { echo "$where: presets are names separated by commas, or cpus.txt, not '$presets'" >&2; return 1; }
        if [ "$machine" = - ]; then
            [[ -n $tested && -z $size ]] ||
                { echo "$where: a line of presets alone has three columns: presets | - | why" >&2; return 1; }
            printf '%s\t-\n' "$presets"
            continue
        fi
        [[ -n $machine && -n $tested && -n $size && -n $result && -z $extra && $text != *'|'* ]] ||
            { echo "$where: needs five columns: presets | machine | tested | size | result" >&2; return 1; }
        printf '%s\t%s\t%s\t%s\t%s\n' "$presets" "$machine" "$tested" "$size" "$result"
    done <"$table"
}

rows >"$work/rows"
grep -q $'\t.*\t' "$work/rows" || { echo "$table: no machine" >&2; exit 1; }

# machine_table: docs/platforms.md's table of machines.
machine_table() {
    local presets machine tested size result cell
    echo "| machine | preset | how it is tested | \`velkor_strlset\`'s code size | result |"
    echo '|---|---|---|---:|---|'
    while IFS=$'\t' read -r presets machine tested size result; do
        [ "$machine" != - ] || continue
        if [ "$presets" = cpus.txt ]; then
            cell='one a CPU, named in the table below'
        else
            cell="\`${presets//,/\`, \`}\`"
        fi
        printf '| %s | %s | %s | %s | %s |\n' "$machine" "$cell" "$tested" "$size" "$result"
    done <"$work/rows"
}

machine_table >"$work/table"
if [ "$mode" = write ]; then
    "$block" set "$page" machines <"$work/table"
    exit 0
fi

status=0
"$block" get "$page" machines >"$work/page-table"
if ! cmp -s "$work/table" "$work/page-table"; then
    echo "docs/platforms.md's machine table does not follow cmake/machines.txt; run tools/machines.sh and commit the result:"
    diff -u "$work/page-table" "$work/table" || true
    status=1
fi

# Every workflow preset comes once: on a line of its own, or as a Linux
# CPU's under the line of cpus.txt.
presets=$(cd "$root" && cmake --list-presets=workflow)
if [[ $presets != "Available workflow presets:"* ]]; then
    echo "cmake --list-presets=workflow printed no list of presets: $presets"
    exit 1
fi
sed -n 's/^  "\([^"]*\)".*/\1/p' <<<"$presets" | sort >"$work/workflow"
[ -s "$work/workflow" ] || { echo "cmake --list-presets=workflow named no preset: $presets"; exit 1; }
"$root/tools/cpus.sh" --rows | cut -f1 >"$work/cpus"
[ -s "$work/cpus" ] || { echo "tools/cpus.sh --rows named no CPU"; exit 1; }
cut -f1 "$work/rows" | tr ',' '\n' >"$work/listed"
if grep -qx cpus.txt "$work/listed"; then
    grep -vx cpus.txt "$work/listed" | cat - "$work/cpus" >"$work/named"
else
    echo "cmake/machines.txt: no line for the Linux CPUs of cmake/cpus.txt; add: cpus.txt | Linux on other CPUs | ..."
    status=1
    cp "$work/listed" "$work/named"
fi
sort "$work/named" >"$work/named-sorted"
for preset in $(uniq -d "$work/named-sorted"); do
    echo "cmake/machines.txt: preset $preset comes twice (cmake/cpus.txt's CPUs are under cpus.txt); keep one"
    status=1
done
for preset in $(comm -23 "$work/workflow" <(sort -u "$work/named-sorted")); do
    echo "cmake/machines.txt: no line for workflow preset $preset; add: $preset | MACHINE | how it is tested | where its code size is read | result, or $preset | - | why it tests no machine"
    status=1
done
for preset in $(comm -13 "$work/workflow" <(sort -u "$work/named-sorted")); do
    echo "cmake/machines.txt: preset $preset is no workflow preset of CMakePresets.json; drop it, or add the preset"
    status=1
done

[ $status = 0 ] && echo "docs/platforms.md's machine table follows cmake/machines.txt, which names each of the $(wc -l <"$work/workflow") workflow presets"
exit $status
