# SPDX-License-Identifier: MIT
# Sourced by install_test.sh and package_test.sh: the user's programs of
# tests/consumer built against an installed velkor in each way a user
# links it, each run, and each checked for the library it got.
# The caller sets src, work, cc, cflags (the user's C flags), cmake and
# generator; for an unpacked package root it also exports
# PKG_CONFIG_SYSROOT_DIR.
# shellcheck shell=sh disable=SC2154

# consumers PREFIX LIBDIR INSTALLED [CMAKE_ARGS...]
#   INSTALLED: what LIBDIR holds: "shared static", "shared" or "static".
consumers() {
    use_prefix=$1 use_libdir=$2 installed=" $3 "
    shift 3
    case $installed in *" shared "*) default=shared ;; *) default=static ;; esac

    # CMake: velkor::velkor, the shared library when there is one;
    # COMPONENTS static and velkor::velkor_static; and a component that is
    # not installed stops the user's configure.
    consumer_cmake "$default" "" "$@"
    case $installed in *" static "*) consumer_cmake static static "$@" ;; esac
    for kind in shared static; do
        case $installed in *" $kind "*) continue ;; esac
        if "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
            -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$use_prefix" -DVELKOR_KIND=$kind "$@" >"$work/consumer.log" 2>&1; then
            echo "find_package(velkor COMPONENTS $kind) succeeds without the $kind library"; exit 1
        fi
        grep -q "installed here:" "$work/consumer.log" ||
            { cat "$work/consumer.log"; echo "find_package(velkor COMPONENTS $kind) fails for another reason"; exit 1; }
        rm -rf "$work/consumer"
    done

    pc_libdir=$(pc --variable=libdir velkor)
    [ "$pc_libdir" = "$use_libdir" ] || { echo "velkor.pc libdir is '$pc_libdir', not '$use_libdir'"; exit 1; }
    case $(pc --cflags velkor) in *VELKOR_STATIC*) echo "pkg-config --cflags velkor names VELKOR_STATIC"; exit 1 ;; esac
    case $(pc --static --cflags velkor) in *-DVELKOR_STATIC*) ;;
    *) echo "pkg-config --static --cflags velkor lacks -DVELKOR_STATIC"; exit 1 ;;
    esac

    # pkg-config, as for a shared library.
    # shellcheck disable=SC2046,SC2086
    "$cc" $cflags -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
        $(pc --cflags --libs velkor) -Wl,-rpath,"$use_libdir" -o "$work/pc-consumer"
    run "pkg-config" "$work/pc-consumer"
    links "$default" "$work/pc-consumer"
    # pkg-config --static, in a program linked with -static.
    case $installed in *" static "*)
        # shellcheck disable=SC2046,SC2086
        "$cc" $cflags -static -std=c99 -pedantic -Wall -Wextra -Werror "$src/tests/consumer/consumer.c" \
            $(pc --static --cflags --libs velkor) -o "$work/pc-static-consumer"
        run "pkg-config --static, cc -static" "$work/pc-static-consumer"
        links static "$work/pc-static-consumer"
        if readelf -l "$work/pc-static-consumer" | grep -q INTERP; then
            echo "cc -static made a dynamically linked program"; exit 1
        fi
        ;;
    esac
    # A user's shared object, with the flags pkg-config --static gives.
    # shellcheck disable=SC2046,SC2086
    "$cc" $cflags -shared -fPIC -fvisibility=hidden "$src/tests/consumer/plugin.c" \
        $(pc --static --cflags --libs velkor) -o "$work/libpc-plugin.so"
    echo "-- pkg-config --static, cc -shared"
    links "$default" "$work/libpc-plugin.so"
    keeps_velkor_to_itself "$work/libpc-plugin.so"
    rm -f "$work/pc-consumer" "$work/pc-static-consumer" "$work/libpc-plugin.so"
}

pc() { PKG_CONFIG_LIBDIR="$use_libdir/pkgconfig" pkg-config "$@"; }

# consumer_cmake WANT KIND [CMAKE_ARGS...]: the CMake project, asking
# for KIND (none: velkor::velkor); its program and shared object must link
# the WANT library.
consumer_cmake() {
    want=$1 kind=$2
    shift 2
    "$cmake" -S "$src/tests/consumer" -B "$work/consumer" -G "$generator" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$use_prefix" -DVELKOR_KIND="$kind" "$@" >/dev/null
    "$cmake" --build "$work/consumer" >/dev/null
    case $kind in static) label="CMake, velkor::velkor_static" ;; *) label="CMake, velkor::velkor" ;; esac
    run "$label" "$work/consumer/consumer"
    links "$want" "$work/consumer/consumer"
    links "$want" "$work/consumer/libplugin.so"
    keeps_velkor_to_itself "$work/consumer/libplugin.so"
    rm -rf "$work/consumer"
}

# run LABEL PROGRAM: runs PROGRAM, which prints its result.
run() {
    result=$("$2") || { echo "$result"; echo "-- $1: FAILED"; exit 1; }
    echo "-- $1: $result"
}

# links KIND FILE: FILE loads libvelkor.so.1 (shared), or holds
# velkor_strlset itself and loads no libvelkor (static).
links() {
    needed=$(readelf -d "$2" | sed -n 's/.*(NEEDED).*\[\(libvelkor[^]]*\)\]/\1/p')
    own=$(nm --defined-only "$2" | awk '$NF == "velkor_strlset" { print $NF }')
    case $1 in
    shared) [ "$needed" = libvelkor.so.1 ] && [ -z "$own" ] ;;
    static) [ -z "$needed" ] && [ -n "$own" ] ;;
    esac || { echo "$2 does not link the $1 library (it loads: ${needed:-none}; it defines: ${own:-none})"; exit 1; }
    echo "   $(basename "$2"): $1"
}

# A user's shared object exports its own function and no symbol of velkor.
keeps_velkor_to_itself() {
    exports=$(nm -D --defined-only "$1" | awk '{print $NF}' | grep -v '^plugin_mask$' || true)
    [ -z "$exports" ] || { echo "$1 exports: $exports"; exit 1; }
}
