#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent that builds the library with add_subdirectory for aarch64 and
# asks for strict alignment in its own way, by its directory's options, by
# the library target's or by its toolchain file's flags, gets the aligned
# form within the code budget; without that option, the unaligned one. The form is told by the code:
# velkor_strlset is compiled again by the build's own command with the
# form forced, and the two must be the same.
# usage: parent_options_test.sh SOURCE_DIR CMAKE GENERATOR PYTHON3
set -euo pipefail
src=$(cd "$1" && pwd) cmake=$2 generator=$3 python3=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
triple=aarch64-linux-gnu
max_code=2048

# A toolchain file of the parent's own that asks for strict alignment.
cat >"$work/strict.cmake" <<CMAKE
include($src/toolchains/linux-cross.cmake)
set(CMAKE_CXX_FLAGS_INIT -mstrict-align)
CMAKE

# parent NAME FORM [CMAKE_ARGS...]: the parent's build, whose library must
# be FORM.
parent() {
    local name=$1 form=$2 dir=$work/$1 command object size_hex
    shift 2
    "$cmake" -S "$src/tests/consumer" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$src/toolchains/linux-cross.cmake" -DVELKOR_CROSS_TRIPLE=$triple \
        -DVELKOR_SOURCE_DIR="$src" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$work/log" 2>&1 ||
        { cat "$work/log"; echo "FAIL $name: the parent does not configure"; exit 1; }
    "$cmake" --build "$dir" --target velkor >"$work/log" 2>&1 ||
        { cat "$work/log"; echo "FAIL $name: the library does not build"; exit 1; }
    # The build's command for the library's source and its object.
    command=$("$python3" - "$dir/compile_commands.json" <<'PY'
import json, shlex, sys
for entry in json.load(open(sys.argv[1])):
    words = shlex.split(entry["command"])
    output = words[words.index("-o") + 1] if "-o" in words else ""
    if entry["file"].endswith("lib/velkor_strlset.cpp") and "velkor_static" not in output:
        print(entry["directory"])
        print(output)
        print(shlex.join(words[:words.index("-o")] + words[words.index("-o") + 2:]))
        break
PY
)
    [ "$(wc -l <<<"$command")" = 3 ] || { echo "FAIL $name: no command for lib/velkor_strlset.cpp"; exit 1; }
    local directory output line
    { read -r directory; read -r output; read -r line; } <<<"$command"
    object=$directory/$output
    (cd "$directory" && eval "$line -DVELKOR_FORM=VELKOR_FORM_${form^^} -o '$work/forced.o'")
    code() { "$triple-objdump" -d --no-show-raw-insn "$1" | sed -n '/<velkor_strlset>:/,$p'; }
    [ "$(code "$object")" = "$(code "$work/forced.o")" ] ||
        { echo "FAIL $name: velkor_strlset is not the $form form"; exit 1; }
    size_hex=$("$triple-nm" -S "$object" | awk '$NF == "velkor_strlset" { print $2 }')
    [ -n "$size_hex" ] || { echo "FAIL $name: no velkor_strlset in $object"; exit 1; }
    [ $((16#$size_hex)) -le $max_code ] ||
        { echo "FAIL $name: velkor_strlset is $((16#$size_hex)) bytes of code, more than $max_code"; exit 1; }
    echo "ok   $name: the $form form, $((16#$size_hex)) bytes"
}

parent "no option" unaligned
parent "add_compile_options(-mstrict-align)" aligned -DVELKOR_PARENT_OPTIONS=-mstrict-align
parent "target_compile_options(velkor PRIVATE -mstrict-align)" aligned -DVELKOR_TARGET_OPTIONS=-mstrict-align
parent "a toolchain file's -mstrict-align" aligned -DCMAKE_TOOLCHAIN_FILE="$work/strict.cmake"
parent "-mstrict-align in the flags, -mno-strict-align in the options" unaligned \
    -DCMAKE_CXX_FLAGS=-mstrict-align "-DVELKOR_PARENT_OPTIONS=-mno-strict-align"
echo "parent options passed"
