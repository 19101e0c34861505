#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what the package workflow wrote to its build folder (lintian,
# blhc and autopkgtest are checks of their own): the two Debian packages'
# files and control data, dpkg-buildpackage's log without a warning from
# dpkg's tools, the C and CMake programs of tests/consumers.sh, shared and
# static, built against nothing but the unpacked packages (pkg-config
# with a sysroot), and the source archive, in which the README's two
# commands must work.
# usage: package_test.sh OUTPUT_DIR SOURCE_DIR LIBDIR DEBIAN_VERSION CC GENERATOR
set -euo pipefail
out=$1 src=$2 libdir=$3 debian_version=$4 cc=$5 generator=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
step() { echo "== $*"; }

version=$(sed -n 's/^#define VELKOR_VERSION "\(.*\)"$/\1/p' "$src/include/velkor.h")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "include/velkor.h: no VELKOR_VERSION \"X.Y.Z\""; exit 1; }
# deb NAME: the one package NAME of this version in OUTPUT_DIR.
deb() {
    local found=("$out/$1_${debian_version}"_*.deb)
    [[ ${#found[@]} == 1 && -f ${found[0]} ]] || { echo "packages $1 in $out: ${found[*]}" >&2; exit 1; }
    echo "${found[0]}"
}
runtime=$(deb libvelkor1)
dev=$(deb libvelkor-dev)

step "contents"
for deb in "$runtime" "$dev"; do
    echo "$(basename "$deb"):"
    dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, "  "); print }'
done
# The files and symbolic links that each package holds, and no others.
lib=./usr/$libdir
expected_runtime=(
    "$lib/libvelkor.so.1" "$lib/libvelkor.so.$version"
    ./usr/share/doc/libvelkor1/{changelog.Debian.gz,changelog.gz,copyright}
    ./usr/share/lintian/overrides/libvelkor1
)
expected_dev=(
    ./usr/include/velkor.h
    "$lib"/{libvelkor.a,libvelkor.so,pkgconfig/velkor.pc}
    "$lib"/cmake/velkor/{velkorConfig.cmake,velkorConfigVersion.cmake}
    "$lib"/cmake/velkor/velkor-{shared,static}-targets{,-none}.cmake
    ./usr/share/doc/libvelkor-dev/{changelog.Debian.gz,changelog.gz,copyright}
    ./usr/share/doc/libvelkor-dev/examples/{CMakeLists.txt,mask.c}
    ./usr/share/lintian/overrides/libvelkor-dev
    ./usr/share/man/man3/velkor_strlset.3.gz
)
# holds DEB FILE...: fails unless DEB holds exactly the files FILE...
holds() {
    local deb=$1 listing
    shift
    listing=$(dpkg-deb -c "$deb")
    [[ -n $listing ]] || { echo "$(basename "$deb") lists nothing"; exit 1; }
    diff -u --label expected --label "$(basename "$deb")" <(printf '%s\n' "$@" | LC_ALL=C sort) \
        <(awk '$6 !~ /\/$/ { print $6 }' <<<"$listing" | LC_ALL=C sort) ||
        { echo "$(basename "$deb") does not hold the files expected (-), but those marked +"; exit 1; }
    echo "$(basename "$deb") holds the $# files expected"
}
holds "$runtime" "${expected_runtime[@]}"
holds "$dev" "${expected_dev[@]}"
mkdir "$work/control"
dpkg-deb -e "$runtime" "$work/control"
symbols=$(cat "$work/control/symbols")
minver=$(awk '$1 == "velkor_strlset@VELKOR_1.0" { print $2 }' <<<"$symbols")
[[ $minver == 1.0.0 ]] || { echo "symbols file lacks velkor_strlset@VELKOR_1.0 1.0.0:"; echo "$symbols"; exit 1; }
# The shlibs file asks for the release that the symbols file gives.
shlibs=$(cat "$work/control/shlibs")
[[ $shlibs == "libvelkor 1 libvelkor1 (>= $minver)" ]] || { echo "shlibs file: $shlibs"; exit 1; }
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || { echo "no ldconfig trigger"; exit 1; }
depends=$(dpkg-deb -f "$dev" Depends)
grep -qx "libvelkor1 (= $debian_version)" <<<"$depends" || { echo "libvelkor-dev does not depend on libvelkor1 (= $debian_version)"; exit 1; }
for deb in "$runtime" "$dev"; do
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || { echo "$(basename "$deb") is not Multi-Arch: same"; exit 1; }
done
# Installed-Size as dpkg-gencontrol counts the files, whatever blocks the
# filesystem they were built on gives them: the package's files and its
# control files, all but control and md5sums, which come after the count.
mkdir -p "$work/gencontrol/debian"
dpkg-deb --fsys-tarfile "$runtime" | tar -xOf - ./usr/share/doc/libvelkor1/changelog.Debian.gz | gzip -dc \
    >"$work/gencontrol/debian/changelog"
printf 'Source: velkor\nMaintainer: %s\n\nPackage: %s\nArchitecture: any\nDescription: %s\n' \
    "$(dpkg-deb -f "$runtime" Maintainer)" package sizes >"$work/gencontrol/debian/control"
for deb in "$runtime" "$dev"; do
    rm -rf "$work/gencontrol/tree"
    dpkg-deb --raw-extract "$deb" "$work/gencontrol/tree"
    rm "$work/gencontrol/tree/DEBIAN/control" "$work/gencontrol/tree/DEBIAN/md5sums"
    counted=$(cd "$work/gencontrol" && dpkg-gencontrol -ppackage -Ptree -O)
    counted=$(sed -n 's/^Installed-Size: //p' <<<"$counted")
    [[ $counted =~ ^[0-9]+$ ]] || { echo "dpkg-gencontrol gives no Installed-Size for $(basename "$deb")"; exit 1; }
    field=$(dpkg-deb -f "$deb" Installed-Size)
    [ "$field" = "$counted" ] ||
        { echo "$(basename "$deb"): Installed-Size $field, dpkg-gencontrol counts $counted"; exit 1; }
    echo "$(basename "$deb"): Installed-Size $field, as dpkg-gencontrol counts it"
done

step "build log"
# No tool of dpkg's warns in dpkg-buildpackage's log: an undefined
# substitution variable, a dependency that dpkg-shlibdeps cannot find.
log=$out/debian/build.log
[[ -s $log ]] || { echo "no build log at $log"; exit 1; }
if grep -E '^dpkg-[a-z]+: warning: ' "$log"; then
    echo "dpkg's tools warn in $log (above)"; exit 1
fi
echo "no warning from dpkg's tools in $log"

step "programs built against the unpacked packages"
root=$work/root
dpkg -x "$runtime" "$root"
dpkg -x "$dev" "$root"
"$src/tests/consumers.sh" "$src" cmake "$generator" "$cc" "" "$root" "$root/usr" "$root/usr/$libdir" "shared static" \
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF

step "source archive"
archive=$out/velkor-$version.tar.gz
archive_listing=$(tar -tzf "$archive")
top=$(cut -d/ -f1 <<<"$archive_listing" | sort -u)
[ "$top" = "velkor-$version" ] || { echo "archive unpacks to: $top"; exit 1; }
if grep -E "^velkor-$version/(build|\.git)(/|$)" <<<"$archive_listing"; then
    echo "archive holds build output or git data"; exit 1
fi
tar -xzf "$archive" -C "$work"
(cd "$work/velkor-$version" && cmake --workflow --preset release && cmake --workflow --preset test) >"$work/archive.log" 2>&1 ||
    { cat "$work/archive.log"; echo "the README's commands fail in the source archive"; exit 1; }
echo "package checks passed"
