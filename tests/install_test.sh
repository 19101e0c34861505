#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built library, shared and static side by side, into a
# scratch prefix, and builds and runs a C99 user's program and shared
# object against it as each kind of user would (tests/consumers.sh):
# through find_package and through pkg-config, shared and static, and
# builds and runs examples/, copied out of the tree, against it. Then
# does the same for a static-only build, installed on its own and then
# over the first install, which must keep serving shared users, and for a
# build whose library directory is an absolute path. Last, adds the
# library to a user's project through add_subdirectory, which must build
# one library, leave the project's cache and installation alone, and give
# the project, which has no version, none of its own.
# Everything is built with the tested build's compilers and flags, so that
# a 32-bit build is installed for, and used by, 32-bit programs.
# Every build of velkor it configures takes the tested build's prefix and
# install directories (INSTALL_DIRS: -DCMAKE_INSTALL_PREFIX=VALUE and
# -DCMAKE_INSTALL_<DIR>=VALUE for each of GNUInstallDirs' directories, as
# the tested build resolved them), and is installed with --prefix into a
# scratch folder as the tested build is: a Debian build's /usr and
# lib/<multiarch> are those of each. The user's project of the
# add_subdirectory step takes the directories, with its own prefix.
# usage: install_test.sh BUILD_DIR SOURCE_DIR CMAKE CC GENERATOR CXX CFLAGS CXXFLAGS INSTALL_DIRS...
set -euo pipefail
build=$1 src=$2 cmake=$3 cc=$4 generator=$5 cxx=$6 cflags=$7 cxxflags=$8
shift 8
prefix_arg=() dirs=()
for arg in "$@"; do
    case $arg in
        -DCMAKE_INSTALL_PREFIX=*) prefix_arg=("$arg") ;;
        -DCMAKE_INSTALL_*DIR=*) dirs+=("$arg") ;;
        *) echo "install_test.sh: '$arg' is no -DCMAKE_INSTALL_<DIR>= or -DCMAKE_INSTALL_PREFIX="; exit 1 ;;
    esac
done
[[ ${#prefix_arg[@]} == 1 ]] || { echo "install_test.sh: no -DCMAKE_INSTALL_PREFIX= among: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
step() { echo "== $*"; }
# dir NAME: the tested build's CMAKE_INSTALL_<NAME>.
dir() {
    local arg value=""
    for arg in "${dirs[@]}"; do
        [[ $arg == "-DCMAKE_INSTALL_$1="* ]] && value=${arg#*=}
    done
    [[ -n $value ]] || { echo "install_test.sh: no -DCMAKE_INSTALL_$1= among the install directories: ${dirs[*]}" >&2; exit 1; }
    echo "$value"
}
libdir=$(dir LIBDIR)
mandir=$(dir MANDIR)
includedir=$(dir INCLUDEDIR)
echo "the tested build installs to LIBDIR $libdir, INCLUDEDIR $includedir, MANDIR $mandir"
# The shared library's file name carries the release the header names.
version=$(sed -n 's/^#define VELKOR_VERSION "\([0-9][0-9.]*\)"$/\1/p' "$src/include/velkor.h")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "include/velkor.h: no VELKOR_VERSION \"X.Y.Z\""; exit 1; }
# shellcheck source=tests/linkage.sh
. "$src/tests/linkage.sh"
# consumers PREFIX LIBDIR INSTALLED [CMAKE_ARGS...]: see consumers.sh.
consumers() {
    "$src/tests/consumers.sh" "$src" "$cmake" "$generator" "$cc" "$cflags" "" "$@"
}

step "install of the tested build"
"$cmake" --install "$build" --prefix "$work/p" >/dev/null
cmake_dir=$libdir/cmake/velkor
for f in "$includedir/velkor.h" "$libdir/libvelkor.so" "$libdir/libvelkor.so.1" "$libdir/libvelkor.so.$version" \
         "$libdir/libvelkor.a" "$libdir/pkgconfig/velkor.pc" "$cmake_dir/velkorConfig.cmake" \
         "$cmake_dir/velkorConfigVersion.cmake" "$cmake_dir/velkor-shared-targets.cmake" \
         "$cmake_dir/velkor-static-targets.cmake" "$mandir/man3/velkor_strlset.3"; do
    [ -e "$work/p/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ "$(readlink "$work/p/$libdir/libvelkor.so")" = libvelkor.so.1 ] || { echo "bad libvelkor.so link"; exit 1; }
consumers "$work/p" "$work/p/$libdir" "shared static"

step "the example, copied out of the tree, against the install"
cp -R "$src/examples" "$work/example"
rm -rf "$work/example/build"
"$cmake" -S "$work/example" -B "$work/example/build" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$work/p" >/dev/null
"$cmake" --build "$work/example/build" >/dev/null
"$work/example/build/mask" >/dev/null || { echo "the copied example exited with status $?"; exit 1; }
links shared "$work/example/build/mask"

step "static-only build"
"$cmake" -S "$src" -B "$work/static" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DBUILD_SHARED_LIBS=OFF \
    -DVELKOR_BUILD_EXAMPLES=OFF "${prefix_arg[@]}" "${dirs[@]}" >/dev/null
"$cmake" --build "$work/static" >/dev/null
"$cmake" --install "$work/static" --prefix "$work/s" >/dev/null
for f in "$libdir"/libvelkor.so* "$cmake_dir"/velkor-shared-targets*; do
    [ ! -e "$work/s/$f" ] || { echo "a static-only build installed $f"; exit 1; }
done
consumers "$work/s" "$work/s/$libdir" static

step "static-only build installed over the shared and static one"
cp -R "$work/p" "$work/p-before"
"$cmake" --install "$work/static" --prefix "$work/p" >/dev/null
kept=$(cd "$work/p-before" && find . -type f ! -name libvelkor.a ! -name 'velkor-static-targets*')
for f in $kept; do
    cmp -s "$work/p-before/$f" "$work/p/$f" || { echo "the static-only install changed $f"; exit 1; }
done
consumers "$work/p" "$work/p/$libdir" "shared static"

step "absolute CMAKE_INSTALL_LIBDIR"
"$cmake" -S "$src" -B "$work/abs" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DVELKOR_BUILD_EXAMPLES=OFF \
    "${dirs[@]}" -DCMAKE_INSTALL_PREFIX="$work/a" -DCMAKE_INSTALL_LIBDIR="$work/a/abslib" >/dev/null
"$cmake" --build "$work/abs" >/dev/null
"$cmake" --install "$work/abs" >/dev/null
consumers "$work/a" "$work/a/abslib" "shared static" -Dvelkor_DIR="$work/a/abslib/cmake/velkor"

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
    cached=$(grep -E '^(BUILD_SHARED_LIBS|VELKOR_[A-Z_]*|CMAKE_BUILD_TYPE|CMAKE_PROJECT_VERSION[A-Z_]*)[:=]' "$dir/CMakeCache.txt")
    written=$(grep -Ev "$allowed" <<<"$cached" || true)
    [ -z "$written" ] || { echo "add_subdirectory(velkor) wrote to the user's cache: $written"; exit 1; }
    "$cmake" --install "$dir" >/dev/null
}
# built: the libraries that add_subdirectory built in DIR.
built() { for f in "$1"/velkor/lib/libvelkor.*; do printf '%s ' "${f##*/}"; done; }
sub "$work/sub" -DVELKOR_KIND=static "${dirs[@]}"
[ "$(built "$work/sub")" = "libvelkor.a " ] || { echo "add_subdirectory built: $(built "$work/sub")"; exit 1; }
links static "$work/sub/libplugin.so"
keeps_velkor_to_itself "$work/sub/libplugin.so"
[ ! -e "$work/sub/prefix" ] || { echo "add_subdirectory installed: $(find "$work/sub/prefix" -type f)"; exit 1; }
sub "$work/sub-shared" -DBUILD_SHARED_LIBS=ON -DVELKOR_INSTALL=ON "${dirs[@]}"
[ "$(built "$work/sub-shared")" = "libvelkor.so libvelkor.so.1 libvelkor.so.$version " ] ||
    { echo "add_subdirectory with BUILD_SHARED_LIBS=ON built: $(built "$work/sub-shared")"; exit 1; }
[ -e "$work/sub-shared/prefix/$includedir/velkor.h" ] || { echo "VELKOR_INSTALL=ON installed nothing"; exit 1; }
# What it installed is a shared library alone, velkor::velkor.
consumers "$work/sub-shared/prefix" "$work/sub-shared/prefix/$libdir" shared

echo "install checks passed"
