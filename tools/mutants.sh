#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Applies each mutant of tools/mutants.txt to a copy of the sources and
# tries it on three builds: RelWithDebInfo (gcc), where the whole suite
# tests every form of the fill; Debug, where the suite's checks of the
# library as shipped test the plain pass unoptimised; and an optimised
# clang build, where the AddressSanitizer checks test every form. A build
# whose objects of the library the mutant leaves as they were (but for their
# debug information) is not tested again: it would pass as it did unmutated.
# A mutant must make the checks its table entry names fail; the script
# prints every check that caught it, with the first message that names a
# byte, and fails if a mutant survives, escapes a check it names or does not
# build. It stops before building anything if a mutant's original lines do
# not occur exactly once in the source.
# usage: tools/mutants.sh [NAME...]
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
table=tools/mutants.txt
mutated=lib/velkor_strlset.cpp
configs=(RelWithDebInfo Debug asan)
# At most 8 jobs, so that a shared machine keeps some room.
jobs=$(nproc)
((jobs <= 8)) || jobs=8

work=
trap '[[ -z $work ]] || rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
work=$(mktemp -d "${TMPDIR:-/tmp}/velkor-mutants.XXXXXX")

# one_line LINES: the lines joined by spaces.
one_line() {
    tr '\n' ' ' <<<"$1" | sed 's/ *$//'
}

die() {
    echo "mutants: $*" >&2
    exit 1
}

# The table, one entry per mutant.
names=() whats=() places=() catchers=() originals=() replacements=()
parse_table() {
    local line number=0 at=-1 in_replacement=0
    while IFS= read -r line || [[ -n $line ]]; do
        number=$((number + 1))
        case $line in
        '#'* | '') ;;
        'mutant '*)
            at=${#names[@]} in_replacement=0
            [[ $line =~ ^mutant\ ([a-z0-9-]+):\ (.+)$ ]] ||
                die "$table:$number: expected 'mutant NAME: what it does'"
            names+=("${BASH_REMATCH[1]}") whats+=("${BASH_REMATCH[2]}") places+=("$table:$number")
            catchers+=("") originals+=("") replacements+=("")
            ;;
        'caught '*)
            ((at >= 0)) || die "$table:$number: 'caught' before any 'mutant'"
            catchers[at]=${line#caught }
            ;;
        -*)
            ((at >= 0 && !in_replacement)) ||
                die "$table:$number: an original line outside a mutant, or after its replacement"
            originals[at]+=${line#-}$'\n'
            ;;
        +*)
            ((at >= 0)) || die "$table:$number: a replacement line before any 'mutant'"
            in_replacement=1
            replacements[at]+=${line#+}$'\n'
            ;;
        *) die "$table:$number: a line that is no comment, 'mutant', 'caught', '-' or '+': $line" ;;
        esac
    done <"$src/$table"
    ((${#names[@]} > 0)) || die "$table holds no mutant"
}

# The source as it is, and the line-aligned place of each original in it.
pristine=
read_source() {
    IFS= read -r -d '' pristine <"$src/$mutated" || true
    [[ -n $pristine && $pristine == *$'\n' ]] || die "$mutated is empty or does not end with a newline"
}

# count_original INDEX: how many times the mutant's original lines occur
# in the source as whole, consecutive lines (overlapping ones included).
count_original() {
    local needle=$'\n'${originals[$1]} rest=$'\n'$pristine before count=0
    while [[ $rest == *"$needle"* ]]; do
        count=$((count + 1))
        before=${rest%%"$needle"*}
        rest=${rest:${#before}+1}
    done
    echo "$count"
}

check_table() {
    local i j count
    for i in "${!names[@]}"; do
        for ((j = 0; j < i; j++)); do
            [[ ${names[j]} != "${names[i]}" ]] || die "${places[i]}: mutant ${names[i]} is in the table twice"
        done
        [[ -n ${catchers[i]} ]] || die "${places[i]}: mutant ${names[i]} names no check that catches it ('caught')"
        [[ -n ${originals[i]} ]] || die "${places[i]}: mutant ${names[i]} has no original lines ('-')"
        [[ ${originals[i]} != "${replacements[i]}" ]] ||
            die "${places[i]}: mutant ${names[i]} replaces its lines with themselves"
        count=$(count_original "$i")
        ((count == 1)) || {
            printf 'mutants: %s: the original lines of mutant %s occur %d times in %s, not once:\n' \
                "${places[i]}" "${names[i]}" "$count" "$mutated" >&2
            printf '%s' "${originals[i]}" | sed 's/^/    |/' >&2
            exit 1
        }
    done
}

# write_source [INDEX]: the copy's source, with mutant INDEX applied.
write_source() {
    local text=$pristine
    if (($# > 0)); then
        local needle=$'\n'${originals[$1]}
        text=$'\n'$pristine
        local before=${text%%"$needle"*}
        local after=${text#*"$needle"}
        # One newline more than the source had: the one put in front.
        text=$before$'\n'${replacements[$1]}$after
        text=${text#$'\n'}
    fi
    printf '%s' "$text" >"$work/src/$mutated"
}

configure() {
    local options
    case $1 in
    asan) options=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_SANITIZE=address) ;;
    *) options=(-DCMAKE_BUILD_TYPE="$1") ;;
    esac
    cmake -S "$work/src" -B "$work/$1" -G Ninja "${options[@]}" \
        -DVELKOR_BUILD_TESTS=ON -DVELKOR_BUILD_EXAMPLES=OFF >"$work/configure.log" 2>&1 || {
        cat "$work/configure.log"
        die "the $1 build does not configure"
    }
}

build() {
    cmake --build "$work/$1" -j "$jobs"
}

# fingerprint CONFIG: a digest of the objects of the library that CONFIG's
# checks test, without their debug information, whose lines a mutant moves.
fingerprint() {
    local where=$work/$1 objects object digests=""
    [[ $1 != Debug ]] || where=$work/$1/lib
    objects=$(find "$where" -name velkor_strlset.cpp.o | sort)
    [[ -n $objects ]] || die "no object of the library in $where"
    while IFS= read -r object; do
        objcopy --strip-debug "$object" "$work/stripped.o"
        digests+=$(sha256sum <"$work/stripped.o")$'\n'
    done <<<"$objects"
    sha256sum <<<"$digests"
}

# run_suite CONFIG: prints "CONFIG CHECK" for each check that failed; the
# log keeps their output. A failing ctest run that names no failed check
# is an error, not a pass.
run_suite() {
    local selection status=0 failed
    case $1 in
    asan) selection=(-R '^asan_') ;;
    # The checks of the library as shipped: not those of each form, named
    # FORM.CHECK or CHECK_FORM, which the optimised builds run.
    Debug) selection=(-E '^install$|^(plain|aligned|unaligned)[.]|_(plain|aligned|unaligned)$') ;;
    *) selection=(-E '^install$') ;;
    esac
    ctest --test-dir "$work/$1" -j "$jobs" "${selection[@]}" --no-tests=error --timeout 300 \
        --output-on-failure >"$work/$1.log" 2>&1 || status=$?
    grep -q -E '^[0-9]+% tests passed' "$work/$1.log" || {
        tail -n 20 "$work/$1.log" >&2
        die "ctest in the $1 build printed no summary"
    }
    failed=$(awk -v config="$1" '/^The following tests FAILED:/ { failed = 1; next }
        failed && /^[[:space:]]*[0-9]+ - / { print config, $3 }' "$work/$1.log")
    if ((status != 0)) && [[ -z $failed ]]; then
        tail -n 20 "$work/$1.log" >&2
        die "ctest in the $1 build failed without naming a failed check"
    fi
    [[ -z $failed ]] || printf '%s\n' "$failed"
}

# escaped CAUGHT EXPECTED...: prints each expected CONFIG:CHECK pattern that
# matches none of the caught "CONFIG CHECK" lines.
escaped() {
    local caught=$1 pattern config check line found
    shift
    for pattern in "$@"; do
        config=${pattern%%:*} check=${pattern#*:}
        found=0
        while IFS= read -r line; do
            # shellcheck disable=SC2053 # check is a glob
            if [[ -n $line && ${line%% *} == "$config" && ${line#* } == $check ]]; then
                found=1
                break
            fi
        done <<<"$caught"
        if ((!found)); then
            printf '%s ' "$pattern"
        fi
    done
}

parse_table
read_source
check_table
selected=()
if (($# == 0)); then
    selected=("${!names[@]}")
else
    for name in "$@"; do
        for i in "${!names[@]}"; do
            [[ ${names[i]} != "$name" ]] || { selected+=("$i") && continue 2; }
        done
        die "no mutant named $name in $table"
    done
fi

mkdir "$work/src"
(cd "$src" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$work/src" && tar -xf -)
declare -A unmutated
for config in "${configs[@]}"; do
    configure "$config"
done
for config in "${configs[@]}"; do
    build "$config" >"$work/build.log" 2>&1 || {
        cat "$work/build.log"
        die "the unmutated $config build fails"
    }
    failed=$(run_suite "$config")
    [[ -z $failed ]] || die "the unmutated suite fails: $(one_line "$failed")"
    unmutated[$config]=$(fingerprint "$config")
done

status=0
for i in "${selected[@]}"; do
    name=${names[i]}
    write_source "$i"
    caught="" evidence="" tried=0
    for config in "${configs[@]}"; do
        build "$config" >"$work/build.log" 2>&1 || {
            cat "$work/build.log"
            die "mutant $name does not build"
        }
        digest=$(fingerprint "$config")
        [[ $digest != "${unmutated[$config]}" ]] || continue
        tried=$((tried + 1))
        failed=$(run_suite "$config")
        [[ -z $failed ]] || {
            caught+=$failed$'\n'
            evidence+=$(grep -m 1 -E '^(stray |touched |first difference|FAIL)' "$work/$config.log" |
                sed "s/^/         $config: /" || true)$'\n'
        }
    done
    read -r -a expected <<<"${catchers[i]}"
    missed=$(escaped "$caught" "${expected[@]}")
    if ((tried == 0)); then
        echo "SURVIVED $name: it changes no object of the library: ${whats[i]}"
        status=1
    elif [[ -z $caught ]]; then
        echo "SURVIVED $name: ${whats[i]}"
        status=1
    elif [[ -n $missed ]]; then
        echo "ESCAPED  $name: not caught by $missed(caught by: $(one_line "$caught"))"
        status=1
    else
        echo "killed   $name: $(one_line "$caught")"
    fi
    printf '%s' "$evidence" | grep . || true
done
write_source
exit $status
