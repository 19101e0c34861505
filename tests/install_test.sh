#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix and builds a C99 user's
# program against it as a user would: through find_package and through
# pkg-config. Then does the same for a fresh static build and for a build
# whose library directory is an absolute path, and builds the user's
# program with the library added through add_subdirectory.
# usage: install_test.sh BUILD_DIR SOURCE_DIR LIBDIR CMAKE CC GENERATOR
set -eu
build=$1 src=$2 libdir=$3 cmake=$4 cc=$5 generator=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { echo "== $*"; }

# consumer PREFIX LIBDIR [CMAKE_ARGS...]: find_package build, then
# pkg-config build, both run.
consumer() {
    prefix=$1 dir=$2
    shift 2
    "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
    "$cmake" --build "$work/consumer" >/dev/null
    "$work/consumer/consumer"
    rm -rf "$work/consumer"

    pc_libdir=$(PKG_CONFIG_PATH="$dir/pkgconfig" pkg-config --variable=libdir velkor)
    [ "$pc_libdir" = "$dir" ] || { echo "velkor.pc libdir is '$pc_libdir', not '$dir'"; exit 1; }
    # shellcheck disable=SC2046
    "$cc" -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
        $(PKG_CONFIG_PATH="$dir/pkgconfig" pkg-config --cflags --libs velkor) \
        -Wl,-rpath,"$dir" -o "$work/pc-consumer"
    "$work/pc-consumer"
}

step "install of the tested build"
"$cmake" --install "$build" --prefix "$work/p" >/dev/null
for f in include/velkor.h "$libdir/libvelkor.so" "$libdir/libvelkor.so.1" "$libdir/libvelkor.so.1.0.0" \
         "$libdir/pkgconfig/velkor.pc" "$libdir/cmake/velkor/velkorConfig.cmake" \
         "$libdir/cmake/velkor/velkorConfigVersion.cmake" share/man/man3/velkor_strlset.3; do
    [ -e "$work/p/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ "$(readlink "$work/p/$libdir/libvelkor.so")" = libvelkor.so.1 ] || { echo "bad libvelkor.so link"; exit 1; }
consumer "$work/p" "$work/p/$libdir"

step "static build"
"$cmake" -S "$src" -B "$work/static" -G "$generator" -DBUILD_SHARED_LIBS=OFF \
    -DVELKOR_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$work/s" >/dev/null
"$cmake" --build "$work/static" >/dev/null
"$cmake" --install "$work/static" >/dev/null
[ -e "$work/s/$libdir/libvelkor.a" ] || { echo "static library not installed"; exit 1; }
consumer "$work/s" "$work/s/$libdir"

step "absolute CMAKE_INSTALL_LIBDIR"
"$cmake" -S "$src" -B "$work/abs" -G "$generator" -DVELKOR_BUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$work/a" -DCMAKE_INSTALL_LIBDIR="$work/a/abslib" >/dev/null
"$cmake" --build "$work/abs" >/dev/null
"$cmake" --install "$work/abs" >/dev/null
consumer "$work/a" "$work/a/abslib" -Dvelkor_DIR="$work/a/abslib/cmake/velkor"

step "add_subdirectory"
"$cmake" -S "$src/tests/consumer" -B "$work/sub" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DVELKOR_SOURCE_DIR="$src" >/dev/null
"$cmake" --build "$work/sub" >/dev/null
"$work/sub/consumer"

echo "install checks passed"
