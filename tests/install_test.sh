#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the built library into a scratch prefix and builds a C99 user's
# program and shared object against it as a user would: through
# find_package and through pkg-config. Then does the same for a fresh
# static build, whose users' shared objects must not export velkor_strlset,
# and for a build whose library directory is an absolute path. Last, adds
# the library to a user's project through add_subdirectory, which must
# leave the project's cache and installation alone.
# Everything is built with the tested build's compilers and flags, so that
# a 32-bit build is installed for, and used by, 32-bit programs.
# usage: install_test.sh BUILD_DIR SOURCE_DIR LIBDIR CMAKE CC GENERATOR CXX CFLAGS CXXFLAGS
set -eu
build=$1 src=$2 libdir=$3 cmake=$4 cc=$5 generator=$6 cxx=$7 cflags=$8 cxxflags=$9
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { echo "== $*"; }

# consumer PREFIX LIBDIR [CMAKE_ARGS...]: find_package build, then
# pkg-config build, both run.
consumer() {
    prefix=$1 dir=$2
    shift 2
    "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
    "$cmake" --build "$work/consumer" >/dev/null
    "$work/consumer/consumer"
    keeps_velkor_to_itself "$work/consumer/libplugin.so"
    rm -rf "$work/consumer"

    pc_libdir=$(PKG_CONFIG_PATH="$dir/pkgconfig" pkg-config --variable=libdir velkor)
    [ "$pc_libdir" = "$dir" ] || { echo "velkor.pc libdir is '$pc_libdir', not '$dir'"; exit 1; }
    # shellcheck disable=SC2046
    # shellcheck disable=SC2086
    "$cc" $cflags -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
        $(PKG_CONFIG_PATH="$dir/pkgconfig" pkg-config --cflags --libs velkor) \
        -Wl,-rpath,"$dir" -o "$work/pc-consumer"
    "$work/pc-consumer"
    # shellcheck disable=SC2046
    # shellcheck disable=SC2086
    "$cc" $cflags -shared -fPIC -fvisibility=hidden "$src/tests/consumer/plugin.c" \
        $(PKG_CONFIG_PATH="$dir/pkgconfig" pkg-config --static --cflags --libs velkor) -o "$work/libpc-plugin.so"
    keeps_velkor_to_itself "$work/libpc-plugin.so"
}

# A user's shared object exports its own function and no symbol of velkor.
keeps_velkor_to_itself() {
    exports=$(nm -D --defined-only "$1" | awk '{print $NF}' | grep -v '^plugin_mask$' || true)
    [ -z "$exports" ] || { echo "$1 exports: $exports"; exit 1; }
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
"$cmake" -S "$src" -B "$work/static" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DBUILD_SHARED_LIBS=OFF \
    -DVELKOR_BUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$work/s" >/dev/null
"$cmake" --build "$work/static" >/dev/null
"$cmake" --install "$work/static" >/dev/null
[ -e "$work/s/$libdir/libvelkor.a" ] || { echo "static library not installed"; exit 1; }
static_cflags=$(PKG_CONFIG_PATH="$work/s/$libdir/pkgconfig" pkg-config --static --cflags velkor)
case "$static_cflags" in *-DVELKOR_STATIC*) ;; *) echo "static velkor.pc lacks -DVELKOR_STATIC: $static_cflags"; exit 1 ;; esac
consumer "$work/s" "$work/s/$libdir"

step "absolute CMAKE_INSTALL_LIBDIR"
"$cmake" -S "$src" -B "$work/abs" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DVELKOR_BUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$work/a" -DCMAKE_INSTALL_LIBDIR="$work/a/abslib" >/dev/null
"$cmake" --build "$work/abs" >/dev/null
"$cmake" --install "$work/abs" >/dev/null
consumer "$work/a" "$work/a/abslib" -Dvelkor_DIR="$work/a/abslib/cmake/velkor"

step "add_subdirectory"
# sub DIR [CMAKE_ARGS...]: the user's project, configured twice.
sub() {
    dir=$1
    shift
    # The user's own settings may be in the cache, and nothing else.
    allowed='^VELKOR_SOURCE_DIR:|^CMAKE_BUILD_TYPE:STRING=$'
    for arg in "$@"; do
        name=${arg#-D}
        allowed="$allowed|^${name%%=*}:"
    done
    for _ in 1 2; do
        "$cmake" -S "$src/tests/consumer" -B "$dir" -G "$generator" \
            -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS="$cflags" \
            -DCMAKE_CXX_FLAGS="$cxxflags" -DVELKOR_SOURCE_DIR="$src" -DCMAKE_INSTALL_PREFIX="$dir/prefix" "$@" >/dev/null
    done
    "$cmake" --build "$dir" >/dev/null
    "$dir/consumer"
    written=$(grep -E '^(BUILD_SHARED_LIBS|VELKOR_[A-Z_]*|CMAKE_BUILD_TYPE)[:=]' "$dir/CMakeCache.txt" |
        grep -Ev "$allowed" || true)
    [ -z "$written" ] || { echo "add_subdirectory(velkor) wrote to the user's cache: $written"; exit 1; }
    "$cmake" --install "$dir" >/dev/null
}
sub "$work/sub"
[ -e "$work/sub/velkor/lib/libvelkor.a" ] || { echo "add_subdirectory did not build a static library"; exit 1; }
keeps_velkor_to_itself "$work/sub/libplugin.so"
[ ! -e "$work/sub/prefix" ] || { echo "add_subdirectory installed: $(find "$work/sub/prefix" -type f)"; exit 1; }
sub "$work/sub-shared" -DBUILD_SHARED_LIBS=ON -DVELKOR_INSTALL=ON
[ -e "$work/sub-shared/velkor/lib/libvelkor.so.1" ] || { echo "BUILD_SHARED_LIBS=ON did not build a shared library"; exit 1; }
[ -e "$work/sub-shared/prefix/include/velkor.h" ] || { echo "VELKOR_INSTALL=ON installed nothing"; exit 1; }

echo "install checks passed"
