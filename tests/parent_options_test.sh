#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A parent that builds the library with add_subdirectory for aarch64 and
# asks for strict alignment in any way CMake has (its directory's options,
# as they are or as SHELL:, the library target's, an interface library's
# the library links, the target's COMPILE_FLAGS, the source file's options,
# its toolchain file's flags) gets a form within the code budget whose
# stores are aligned. With clang, which says when strict alignment is
# asked, the library is the unaligned form without it; gcc, which does not,
# builds the aligned form either way, whatever CMake sees. The form is told
# by the code: velkor_strlset is compiled again by the build's own command
# with the form forced, and the two must be the same.
# usage: parent_options_test.sh SOURCE_DIR CMAKE GENERATOR PYTHON3
set -euo pipefail
src=$(cd "$1" && pwd) cmake=$2 generator=$3 python3=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
triple=aarch64-linux-gnu
max_code=2048

# The parent's toolchain files: gcc's cross compiler, or clang for the
# same triple; each also as one that asks for strict alignment.
cat >"$work/gcc.cmake" <<CMAKE
set(VELKOR_CROSS_TRIPLE $triple)
include($src/toolchains/linux-cross.cmake)
CMAKE
cat >"$work/clang.cmake" <<CMAKE
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET $triple)
set(CMAKE_CXX_COMPILER_TARGET $triple)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
CMAKE
for compiler in gcc clang; do
    printf 'include(%s)\nset(CMAKE_CXX_FLAGS_INIT -mstrict-align)\n' "$work/$compiler.cmake" >"$work/$compiler-strict.cmake"
done

# parent COMPILER NAME FORM [CMAKE_ARGS...]: the parent's build with
# COMPILER's toolchain file, whose library must be FORM.
parent() {
    local compiler=$1 name="$1: $2" form=$3 dir command object size_hex
    dir=$work/$(tr -c 'a-zA-Z0-9\n' _ <<<"$name")
    shift 3
    "$cmake" -S "$src/tests/consumer" -B "$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$work/$compiler.cmake" \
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

# Each way a parent asks for strict alignment.
ways=(
    "add_compile_options(-mstrict-align)|-DVELKOR_PARENT_OPTIONS=-mstrict-align"
    'add_compile_options("SHELL:-mstrict-align")|-DVELKOR_PARENT_OPTIONS=SHELL:-mstrict-align'
    "target_compile_options(velkor PRIVATE -mstrict-align)|-DVELKOR_TARGET_OPTIONS=-mstrict-align"
    "an INTERFACE library's -mstrict-align, linked to velkor|-DVELKOR_INTERFACE_OPTIONS=-mstrict-align"
    "the target's COMPILE_FLAGS|-DVELKOR_COMPILE_FLAGS=-mstrict-align"
    "the source file's COMPILE_OPTIONS|-DVELKOR_SOURCE_OPTIONS=-mstrict-align"
    "CMAKE_CXX_FLAGS|-DCMAKE_CXX_FLAGS=-mstrict-align"
)
for compiler in gcc clang; do
    unaligned=unaligned
    [ $compiler = clang ] || unaligned=aligned
    parent $compiler "no option" $unaligned
    for way in "${ways[@]}"; do
        parent $compiler "${way%%|*}" aligned "${way#*|}"
    done
    parent $compiler "a toolchain file's -mstrict-align" aligned -DCMAKE_TOOLCHAIN_FILE="$work/$compiler-strict.cmake"
    # clang 14 has no -mno-strict-align.
    [ $compiler = clang ] || parent $compiler "-mstrict-align in the flags, -mno-strict-align in the options" \
        $unaligned -DCMAKE_CXX_FLAGS=-mstrict-align "-DVELKOR_PARENT_OPTIONS=-mno-strict-align"
done
echo "parent options passed"
