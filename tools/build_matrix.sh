#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and its suite with gcc and clang in every build type a
# user or a distribution may choose, runs the suite in each (but for the
# install check, which is about packaging, not the build type) and prints
# the size of velkor_strlset per build. Fails if any suite fails, or if
# the size cannot be read from a build that passed. The last build of each
# compiler is Debian's, as dh_auto_configure makes it: the None build type
# with dpkg-buildflags' flags, prefix /usr and the multiarch libdir
# (lib/<multiarch>), whose suite runs the install check too.
# usage: tools/build_matrix.sh [BUILD_ROOT]   (default build/matrix)
set -euo pipefail
trap 'echo "FAIL: $BASH_COMMAND exited with status $?"' ERR
src=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$src/build/matrix}
# At most 8 jobs, so that a shared machine keeps some room.
jobs=$(nproc 2>/dev/null || echo 2)
((jobs <= 8)) || jobs=8
status=0
results=""

for compiler in gcc clang; do
    case $compiler in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang cxx=clang++ ;;
    esac
    for build_type in none Debug Release RelWithDebInfo MinSizeRel None Debian; do
        dir=$root/$compiler-$build_type
        rm -rf "$dir"
        excluded=(-E '^install$')
        if [ $build_type = none ]; then
            type_args=()
        elif [ $build_type = Debian ]; then
            multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
            [[ $multiarch =~ ^[a-z0-9_]+-[a-z0-9_]+(-[a-z0-9_]+)?$ ]] ||
                { echo "dpkg-architecture gives '$multiarch' as the multiarch triplet"; exit 1; }
            type_args=(-DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr
                       -DCMAKE_INSTALL_LIBDIR="lib/$multiarch")
            excluded=()
        else
            type_args=(-DCMAKE_BUILD_TYPE=$build_type)
        fi
        # A distribution's build: its own flags, no build type's.
        if [ $build_type = None ] || [ $build_type = Debian ]; then
            cppflags=$(dpkg-buildflags --get CPPFLAGS)
            cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
            cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
            ldflags=$(dpkg-buildflags --get LDFLAGS)
        else
            cflags="" cxxflags="" ldflags=""
        fi
        echo "== $compiler, build type ${build_type}"
        if CC=$cc CXX=$cxx CFLAGS=$cflags CXXFLAGS=$cxxflags LDFLAGS=$ldflags \
            cmake -S "$src" -B "$dir" -G Ninja "${type_args[@]}" -DVELKOR_BUILD_TESTS=ON >/dev/null &&
            cmake --build "$dir" -j "$jobs" >/dev/null &&
            ctest --test-dir "$dir" -j "$jobs" "${excluded[@]}" --output-on-failure >"$dir/ctest.log" 2>&1; then
            result=passed
        else
            result=FAILED
            status=1
            [ -f "$dir/ctest.log" ] && cat "$dir/ctest.log"
        fi
        size=-
        if [ $result = passed ]; then
            symbols=$(nm -S "$dir/lib/CMakeFiles/velkor.dir/velkor_strlset.cpp.o")
            size_hex=$(awk '$NF == "velkor_strlset" { print $2 }' <<<"$symbols")
            if [ -n "$size_hex" ]; then
                size=$((16#$size_hex))
            else
                echo "no size of velkor_strlset in the $compiler $build_type build"
                status=1
            fi
        fi
        results="$results$(printf '| %s | %s | %s | %s |' $compiler $build_type "$size" $result)
"
    done
done

echo
echo "| compiler | build type | velkor_strlset (bytes) | suite |"
echo "|---|---|---:|---|"
printf '%s' "$results"
exit $status
