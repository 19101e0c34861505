#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release builds of the library by an MSVC-style toolchain
# (toolchains/clang-cl.cmake), as a user makes them.
#   reproducible: two builds, of copies of the source in different
#     folders, give the same velkor.dll, velkor.lib, velkor_static.lib and
#     velkor.pdb, byte for byte.
#   install: a static build installed over the default one leaves
#     lib/velkor.lib the DLL's import library and adds the archive
#     lib/velkor_static.lib; the DLL's .pdb is installed beside it.
# usage: msvc_builds.sh reproducible|install SOURCE_DIR CMAKE GENERATOR TOOLCHAIN LLVM_READOBJ LLVM_NM
set -euo pipefail
mode=$1 src=$2 cmake=$3 generator=$4 toolchain=$5 readobj=$6 nm=$7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
fail() {
    echo "FAIL: $*"
    exit 1
}

# build SOURCE BUILD [CMAKE_ARGS...]
build() {
    local source=$1 dir=$2
    shift 2
    "$cmake" -S "$source" -B "$dir" -G "$generator" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" \
        >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure of $dir"; }
    "$cmake" --build "$dir" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build of $dir"; }
}

# kind LIBRARY: "import" for the DLL's import library, whose member
# naming velkor_strlset llvm-readobj reads as a COFF-import-file;
# "archive" for objects that define it.
kind() {
    local headers symbols
    headers=$("$readobj" --file-headers "$1")
    symbols=$("$nm" "$1")
    grep -q '^Format: COFF' <<<"$headers" || fail "$readobj read no COFF member in $1: $headers"
    if grep -qx 'Format: COFF-import-file' <<<"$headers" && grep -q ' __imp_velkor_strlset$' <<<"$symbols"; then
        echo import
    elif ! grep -q 'COFF-import-file' <<<"$headers" && grep -q ' T velkor_strlset$' <<<"$symbols"; then
        echo archive
    else
        echo "neither an import library of velkor_strlset nor an archive that defines it"
    fi
}

case $mode in
reproducible)
    # The copy leaves out what the tree's own builds wrote.
    copy=$work/elsewhere/deeper/velkor
    mkdir -p "$copy"
    tar -C "$src" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
    build "$src" "$work/one"
    build "$copy" "$copy/out"
    for f in velkor.dll velkor.lib velkor_static.lib velkor.pdb; do
        [ -s "$work/one/lib/$f" ] || fail "the build wrote no lib/$f"
        cmp "$work/one/lib/$f" "$copy/out/lib/$f" ||
            fail "$f differs between builds in $work/one and $copy/out"
        echo "$f: $(stat -c %s "$work/one/lib/$f") bytes, the same in both builds"
    done
    ;;
install)
    build "$src" "$work/default"
    build "$src" "$work/static" -DBUILD_SHARED_LIBS=OFF
    "$cmake" --install "$work/default" --prefix "$work/p" >/dev/null
    cp -R "$work/p" "$work/p-before"
    "$cmake" --install "$work/static" --prefix "$work/p" >/dev/null
    for f in bin/velkor.dll bin/velkor.pdb lib/velkor.lib lib/velkor_static.lib; do
        [ -s "$work/p/$f" ] || fail "the installs left no $f"
    done
    [ "$(kind "$work/p/lib/velkor.lib")" = import ] ||
        fail "lib/velkor.lib is no import library after the static install: $(kind "$work/p/lib/velkor.lib")"
    [ "$(kind "$work/p/lib/velkor_static.lib")" = archive ] ||
        fail "lib/velkor_static.lib is no archive: $(kind "$work/p/lib/velkor_static.lib")"
    # The static build's own files may change; nothing else.
    kept=$(cd "$work/p-before" && find . -type f ! -name velkor_static.lib ! -name 'velkor-static-targets*')
    for f in $kept; do
        cmp -s "$work/p-before/$f" "$work/p/$f" || fail "the static install changed $f"
    done
    echo "the static install over the default one: lib/velkor.lib an import library," \
        "lib/velkor_static.lib an archive, bin/velkor.dll and bin/velkor.pdb kept"
    ;;
*)
    echo "usage: $0 reproducible|install SOURCE_DIR CMAKE GENERATOR TOOLCHAIN LLVM_READOBJ LLVM_NM" >&2
    exit 2
    ;;
esac
