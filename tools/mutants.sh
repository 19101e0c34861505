#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Applies each mutant of tools/mutants.txt, one at a time, to a copy of the
# sources, builds it and runs the checks its table entry names; the job
# fails if one of them passes, or if the mutant does not build. The builds:
# RelWithDebInfo (gcc), whose suite tests every form of the fill; Debug,
# whose checks of the library as shipped (not of each form) test the plain
# pass unoptimised; asan, an optimised clang build whose AddressSanitizer
# checks test every form. With --every-check each mutant meets every check
# of the three builds, and the job prints all that caught it, with the
# first message that names a byte: what to name in a new entry. The job
# stops before building anything if a mutant's original lines do not occur
# exactly once in the source, or if its entry names a build that is not one
# of these.
# usage: tools/mutants.sh [--every-check] [NAME...]
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
table=tools/mutants.txt
configs=(RelWithDebInfo Debug asan)
every_check=0
if [[ ${1:-} == --every-check ]]; then
    every_check=1
    shift
fi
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

# The library's sources as they are; each mutant's original lines occur
# in exactly one of them, once.
declare -A pristine=()
read_sources() {
    local file text
    for file in "$src"/lib/*.cpp "$src"/lib/*.h; do
        IFS= read -r -d '' text <"$file" || true
        [[ -n $text && $text == *$'\n' ]] || die "${file#"$src"/} is empty or does not end with a newline"
        pristine[${file#"$src"/}]=$text
    done
}

# count_in INDEX FILE: how many times the mutant's original lines occur in
# FILE as whole, consecutive lines (overlapping ones included).
count_in() {
    local needle=$'\n'${originals[$1]} rest=$'\n'${pristine[$2]} before count=0
    while [[ $rest == *"$needle"* ]]; do
        count=$((count + 1))
        before=${rest%%"$needle"*}
        rest=${rest:${#before}+1}
    done
    echo "$count"
}

# The file each mutant changes.
mutated=()
check_table() {
    local i j count
    for i in "${!names[@]}"; do
        for ((j = 0; j < i; j++)); do
            [[ ${names[j]} != "${names[i]}" ]] || die "${places[i]}: mutant ${names[i]} is in the table twice"
        done
        # --every-check finds the checks a new entry is to name.
        [[ -n ${catchers[i]} ]] || ((every_check)) ||
            die "${places[i]}: mutant ${names[i]} names no check that catches it ('caught')"
        [[ -n ${originals[i]} ]] || die "${places[i]}: mutant ${names[i]} has no original lines ('-')"
        [[ ${originals[i]} != "${replacements[i]}" ]] ||
            die "${places[i]}: mutant ${names[i]} replaces its lines with themselves"
        local pattern patterns
        read -r -a patterns <<<"${catchers[i]}"
        for pattern in "${patterns[@]}"; do
            [[ " ${configs[*]} " == *" ${pattern%%:*} "* && $pattern == *:?* ]] ||
                die "${places[i]}: '$pattern' is not BUILD:CHECK with BUILD one of ${configs[*]}"
        done
        local file total=0 in_file
        for file in "${!pristine[@]}"; do
            in_file=$(count_in "$i" "$file")
            ((in_file == 0)) || mutated[i]=$file
            total=$((total + in_file))
        done
        ((total == 1)) || {
            printf 'mutants: %s: the original lines of mutant %s occur %d times in lib/, not once:\n' \
                "${places[i]}" "${names[i]}" "$total" >&2
            printf '%s' "${originals[i]}" | sed 's/^/    |/' >&2
            exit 1
        }
    done
}

# write_source INDEX: the copy's sources, with mutant INDEX applied to
# its file and every other file as it is.
write_source() {
    local file=${mutated[$1]} needle=$'\n'${originals[$1]} text before after other
    for other in "${!pristine[@]}"; do
        printf '%s' "${pristine[$other]}" >"$work/src/$other"
    done
    text=$'\n'${pristine[$file]}
    before=${text%%"$needle"*}
    after=${text#*"$needle"}
    # One newline more than the source had: the one put in front.
    text=$before$'\n'${replacements[$1]}$after
    printf '%s' "${text#$'\n'}" >"$work/src/$file"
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

# build CONFIG: the asan build makes only the programs its checks run, as
# asan_PROGRAM or asan_PROGRAM_FORM.
build() {
    local programs
    if [[ $1 == asan ]]; then
        programs=$(ctest --test-dir "$work/$1" -N -R '^asan_' |
            awk '/Test +#[0-9]+: asan_/ { print substr($3, 6) }' | sed -E "s/_($form_pattern)\$//" | sort -u)
        [[ -n $programs ]] || die "the asan build lists no asan_ check"
        # shellcheck disable=SC2086 # one program a word
        cmake --build "$work/$1" -j "$jobs" --target $programs
    else
        cmake --build "$work/$1" -j "$jobs"
    fi
}

# glob_regex GLOB: a ctest regular expression for the checks whose names
# GLOB matches up to their first space (GoogleTest's parameterised cases
# carry their parameter after it).
glob_regex() {
    local glob=$1 regex="" c i
    for ((i = 0; i < ${#glob}; i++)); do
        c=${glob:i:1}
        case $c in
        '*') regex+='.*' ;;
        '?') regex+='.' ;;
        [.^$+\(\)\[\]\{\}\|\\]) regex+=\\$c ;;
        *) regex+=$c ;;
        esac
    done
    # No group: ctest's regular expressions take only a few.
    printf '^%s$|^%s ' "$regex" "$regex"
}

# named_checks CONFIG INDEX...: a regular expression for the checks that the
# entries of mutants INDEX... name in CONFIG; empty if they name none there.
named_checks() {
    local config=$1 i pattern patterns regex=""
    local -A seen=()
    shift
    for i in "$@"; do
        read -r -a patterns <<<"${catchers[i]}"
        for pattern in "${patterns[@]}"; do
            [[ ${pattern%%:*} == "$config" && -z ${seen[$pattern]:-} ]] || continue
            seen[$pattern]=1
            regex+=${regex:+|}$(glob_regex "${pattern#*:}")
        done
    done
    printf '%s' "$regex"
}

# run_suite CONFIG [REGEX]: runs the checks that match REGEX, or all of
# CONFIG's; prints "CONFIG CHECK" for each that failed, the log keeping
# their output. A failing ctest run that names no failed check is an
# error, not a pass, and so is a regular expression that matches no check.
run_suite() {
    local selection status=0 failed
    case $1 in
    asan) selection=(-R '^asan_') ;;
    # The checks of the library as shipped: not those of each form, named
    # FORM.CHECK or CHECK_FORM, which the optimised builds run.
    Debug) selection=(-E "^install\$|^($form_pattern)[.]|_($form_pattern)\$") ;;
    *) selection=(-E '^install$') ;;
    esac
    (($# < 2)) || selection=(-R "$2")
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
read_sources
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

# The builds the mutants need.
used=()
for config in "${configs[@]}"; do
    if ((every_check)) || [[ -n $(named_checks "$config" "${selected[@]}") ]]; then
        used+=("$config")
    fi
done

mkdir "$work/src"
(cd "$src" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$work/src" && tar -xf -)
for config in "${used[@]}"; do
    configure "$config"
done
# The forms, as the first build lists them (forms.txt), for the names of
# their checks: FORM.CHECK or CHECK_FORM.
# shellcheck source=../tests/object_facts.sh
. "$src/tests/object_facts.sh"
read_forms "$work/${used[0]}/forms.txt" || die "the ${used[0]} build lists no forms"
form_pattern=$(printf '%s\n' "${forms[@]}" | paste -sd '|')

# try WHAT INDEX...: builds the source as it is (WHAT says which) and
# prints the "CONFIG CHECK" lines of the checks that failed among those the
# entries of mutants INDEX... name, or among every check with --every-check.
try() {
    local what=$1 config regex=""
    shift
    for config in "${used[@]}"; do
        if ((!every_check)); then
            regex=$(named_checks "$config" "$@")
            [[ -n $regex ]] || continue
        fi
        build "$config" >"$work/build.log" 2>&1 || {
            cat "$work/build.log" >&2
            die "$what does not build ($config)"
        }
        run_suite "$config" ${regex:+"$regex"}
    done
}

failed=$(try "the unmutated source" "${selected[@]}")
[[ -z $failed ]] || die "the unmutated source fails: $(one_line "$failed")"

status=0
for i in "${selected[@]}"; do
    name=${names[i]}
    write_source "$i"
    caught=$(try "mutant $name" "$i")
    evidence=""
    for config in "${used[@]}"; do
        [[ $caught == *"$config "* ]] || continue
        evidence+=$(grep -m 1 -E '^(stray |touched |first difference|FAIL|.*runtime error|[^ ]+: call [0-9]+ [(])' "$work/$config.log" |
            sed "s/^/         $config: /" || true)$'\n'
    done
    read -r -a expected <<<"${catchers[i]}"
    missed=$(escaped "$caught" "${expected[@]}")
    if [[ -z $caught ]]; then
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
exit $status
