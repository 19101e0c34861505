#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and its suite with gcc and clang in every build type a
# user or a distribution may choose, runs the suite in each (but for the
# install check, which is about packaging, not the build type) and prints
# the size of velkor_strlset per build. Fails if any suite fails, or if
# the size cannot be read from a build that passed. Debian's build is made
# as dh_auto_configure makes it: the None build type with dpkg-buildflags'
# flags, prefix /usr and the multiarch libdir (lib/<multiarch>), and its
# suite runs the install check too.
# A build that compiles exactly what another job or row compiles is not
# built twice: its row names where it runs.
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

# compiler, build type, and where it is built when not here. "none" is a
# configure without a build type, which the project makes Release: the
# Release row's build, checked below.
rows=(
    "gcc none -"
    "gcc Debug -"
    "gcc Release the none row's build"
    "gcc RelWithDebInfo the test job's build (the test preset)"
    "gcc MinSizeRel -"
    "gcc None the package job's build (dh_auto_test)"
    "gcc Debian the package job's build (dh_auto_test)"
    "clang none -"
    "clang Debug -"
    "clang Release the none row's build"
    "clang RelWithDebInfo -"
    "clang MinSizeRel -"
    "clang None the Debian row's build, whose flags it has"
    "clang Debian -"
)

for row in "${rows[@]}"; do
    read -r compiler build_type built_by <<<"$row"
    if [ "$built_by" != - ]; then
        results="$results$(printf '| %s | %s | – | %s |' $compiler $build_type "$built_by")
"
        continue
    fi
    case $compiler in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang cxx=clang++ ;;
    esac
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
    if [ $build_type = Debian ]; then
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
    # The Release rows stand on this.
    if [ $build_type = none ] && ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$dir/CMakeCache.txt"; then
        echo "a $compiler configure without a build type is not a Release build:"
        grep '^CMAKE_BUILD_TYPE' "$dir/CMakeCache.txt" || echo "no CMAKE_BUILD_TYPE in $dir/CMakeCache.txt"
        result=FAILED
        status=1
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

echo
echo "| compiler | build type | velkor_strlset (bytes) | suite |"
echo "|---|---|---:|---|"
printf '%s' "$results"
exit $status
