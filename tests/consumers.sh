#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run by install_test.sh and package_test.sh: the user's programs of
# tests/consumer built against an installed velkor in each way a user
# links it, each run, and each checked for the library it got.
# usage: consumers.sh SOURCE_DIR CMAKE GENERATOR CC CFLAGS SYSROOT PREFIX LIBDIR INSTALLED [CMAKE_ARGS...]
#   CFLAGS: the user's C flags; SYSROOT: pkg-config's sysroot for an
#   unpacked package root, or "" for an installed prefix.
#   INSTALLED: what LIBDIR holds: "shared static", "shared" or "static".
set -euo pipefail
src=$1 cmake=$2 generator=$3 cc=$4 cflags=$5 sysroot=$6 prefix=$7 libdir=$8 installed=" $9 "
shift 9
work=$(mktemp -d)
# Each step is named before it runs, so that a failure, whether a check's
# own message or a command's status, says which step it stopped in.
current="setup"
step() { current=$1; }
trap 'status=$?; rm -rf "$work"; [[ $status == 0 ]] || echo "-- FAILED in step: $current (consumers.sh, $prefix)"' EXIT
trap 'exit 130' INT TERM
# shellcheck source=tests/linkage.sh
. "$src/tests/linkage.sh"
# The documented cases and the model, compiled into each user's program.
support=("$src/tests/support/contract.c" -I"$src/tests/support")

pc() {
    if [[ -n $sysroot ]]; then
        PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config "$@"
    else
        PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config "$@"
    fi
}

# run LABEL PROGRAM: runs PROGRAM, which prints its result.
run() {
    local result
    result=$("$2") || { echo "$result"; echo "-- $1: FAILED"; exit 1; }
    echo "-- $1: $result"
}

# consumer_cmake WANT KIND [CMAKE_ARGS...]: the CMake project, asking
# for KIND (none: velkor::velkor); its program and shared object must link
# the WANT library.
consumer_cmake() {
    local want=$1 kind=$2 label
    shift 2
    case $kind in static) label="CMake, velkor::velkor_static" ;; *) label="CMake, velkor::velkor" ;; esac
    step "$label: configure"
    "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$prefix" -DVELKOR_KIND="$kind" "$@" >/dev/null
    step "$label: build"
    "$cmake" --build "$work/consumer" >/dev/null
    step "$label: run"
    run "$label" "$work/consumer/consumer"
    step "$label: the library linked"
    links "$want" "$work/consumer/consumer"
    links "$want" "$work/consumer/libplugin.so"
    keeps_velkor_to_itself "$work/consumer/libplugin.so"
    rm -rf "$work/consumer"
}

case $installed in *" shared "*) default=shared ;; *) default=static ;; esac

# CMake: velkor::velkor, the shared library when there is one;
# COMPONENTS static and velkor::velkor_static; and a component that is
# not installed stops the user's configure.
consumer_cmake "$default" "" "$@"
case $installed in *" static "*) consumer_cmake static static "$@" ;; esac
for kind in shared static; do
    case $installed in *" $kind "*) continue ;; esac
    step "CMake, COMPONENTS $kind, which is not installed: configure fails"
    if "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$prefix" -DVELKOR_KIND=$kind "$@" >"$work/consumer.log" 2>&1; then
        echo "find_package(velkor COMPONENTS $kind) succeeds without the $kind library"; exit 1
    fi
    grep -q "installed here:" "$work/consumer.log" ||
        { cat "$work/consumer.log"; echo "find_package(velkor COMPONENTS $kind) fails for another reason"; exit 1; }
    rm -rf "$work/consumer"
done

step "pkg-config: velkor.pc in $libdir/pkgconfig"
pc --exists velkor || { echo "pkg-config finds no velkor.pc in $libdir/pkgconfig"; exit 1; }
pc_libdir=$(pc --variable=libdir velkor)
[[ $pc_libdir == "$libdir" ]] || { echo "velkor.pc libdir is '$pc_libdir', not '$libdir'"; exit 1; }
pc_cflags=$(pc --cflags velkor)
[[ $pc_cflags != *VELKOR_STATIC* ]] || { echo "pkg-config --cflags velkor names VELKOR_STATIC"; exit 1; }
pc_static_cflags=$(pc --static --cflags velkor)
[[ $pc_static_cflags == *-DVELKOR_STATIC* ]] ||
    { echo "pkg-config --static --cflags velkor lacks -DVELKOR_STATIC"; exit 1; }
read -ra user_cflags <<<"$cflags"
read -ra pc_flags <<<"$(pc --cflags --libs velkor)"
read -ra pc_static_flags <<<"$(pc --static --cflags --libs velkor)"

# pkg-config, as for a shared library.
step "pkg-config: build and run"
"$cc" "${user_cflags[@]}" -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
    "${support[@]}" "${pc_flags[@]}" -Wl,-rpath,"$libdir" -o "$work/pc-consumer"
run "pkg-config" "$work/pc-consumer"
links "$default" "$work/pc-consumer"
# pkg-config --static, in a program linked with -static.
case $installed in *" static "*)
    step "pkg-config --static, cc -static: build and run"
    "$cc" "${user_cflags[@]}" -static -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
        "${support[@]}" "${pc_static_flags[@]}" -o "$work/pc-static-consumer"
    run "pkg-config --static, cc -static" "$work/pc-static-consumer"
    links static "$work/pc-static-consumer"
    program_headers=$(readelf -l "$work/pc-static-consumer")
    if grep -q INTERP <<<"$program_headers"; then
        echo "cc -static made a dynamically linked program"; exit 1
    fi
    # The archive named by its path, beside a dynamic C library, as
    # docs/install.md shows.
    step "pkg-config --static --cflags, the archive by its path: build and run"
    read -ra pc_static_only <<<"$pc_static_cflags"
    "$cc" "${user_cflags[@]}" -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
        "${support[@]}" "${pc_static_only[@]}" "$pc_libdir/libvelkor.a" -o "$work/pc-archive-consumer"
    run "pkg-config --static --cflags, the archive by its path" "$work/pc-archive-consumer"
    links static "$work/pc-archive-consumer"
    program_headers=$(readelf -l "$work/pc-archive-consumer")
    grep -q INTERP <<<"$program_headers" || { echo "the archive's recipe made a static program"; exit 1; }
    ;;
esac
# A user's shared object, with the flags pkg-config --static gives.
step "pkg-config --static, cc -shared: build"
"$cc" "${user_cflags[@]}" -shared -fPIC -fvisibility=hidden "$src/tests/consumer/plugin.c" \
    "${pc_static_flags[@]}" -o "$work/libpc-plugin.so"
echo "-- pkg-config --static, cc -shared"
links "$default" "$work/libpc-plugin.so"
keeps_velkor_to_itself "$work/libpc-plugin.so"
