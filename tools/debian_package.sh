#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian source package (debian/) twice and requires the same
# .debs: once as a source and binary upload from the project's source
# archive (the package preset's velkor-X.Y.Z.tar.gz, as the .orig.tar.gz)
# on tmpfs where there is one, and once with dpkg-buildpackage -b from a
# clean clone of HEAD on the build folder's filesystem. Both run the suite
# under dh_auto_test. Then lintian --pedantic on the first upload, the
# source package included, must give no error, warning or pedantic tag.
# usage: tools/debian_package.sh [WORK_DIR]   (default build/debian-package)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$src/build/debian-package}
elsewhere=""
trap 'rm -rf ${elsewhere:+"$elsewhere"}' EXIT
trap 'exit 1' INT TERM

version=$(sed -n 's/^#define VELKOR_VERSION "\([0-9][0-9.]*\)"$/\1/p' "$src/include/velkor.h")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "include/velkor.h: no VELKOR_VERSION \"X.Y.Z\""; exit 1; }
debian_version=$(cd "$src" && dpkg-parsechangelog -S Version)
[[ $debian_version == "$version"-* ]] ||
    { echo "debian/changelog's version is '$debian_version', not $version-N"; exit 1; }
echo "velkor $debian_version"
rm -rf "$root"
mkdir -p "$root"

# The source archive, as the package preset makes it.
(cd "$src" && cmake --preset package >/dev/null &&
    cmake --build --preset package --target velkor_source_archive >/dev/null)
archive=$src/build/package/velkor-$version.tar.gz
[[ -s $archive ]] || { echo "no source archive $archive"; exit 1; }

# The first build on tmpfs where the build folder is not, as the package
# preset's reproducibility check does.
first=$root/archive
if [[ -d /dev/shm && -w /dev/shm && $(stat -f -c %T /dev/shm) != "$(stat -f -c %T "$root")" ]]; then
    elsewhere=$(mktemp -d -p /dev/shm)
    first=$elsewhere/archive
fi
second=$root/checkout
mkdir -p "$first" "$second"
echo "from the source archive on $(stat -f -c %T "$first") ($first),"
echo "from a clone of HEAD on $(stat -f -c %T "$second") ($second)"

# dpkg_build DIR ARGS...: dpkg-buildpackage in DIR, its log beside it.
dpkg_build() {
    local tree=$1
    shift
    if ! (cd "$tree" && dpkg-buildpackage "$@") >"$tree.log" 2>&1; then
        tail -n 60 "$tree.log"
        echo "dpkg-buildpackage $* in $tree failed; the whole log is $tree.log"
        exit 1
    fi
    # The list of skipped checks that ends the suite's run.
    sed -n '/^Skipped checks (/,/^[^ ]/p' "$tree.log" | sed '$d'
}
cp "$archive" "$first/velkor_$version.orig.tar.gz"
tar -xzf "$archive" -C "$first"
dpkg_build "$first/velkor-$version" -us -uc
git clone --quiet --shared --no-checkout "$src" "$second/velkor"
git -C "$second/velkor" checkout --quiet --detach "$(git -C "$src" rev-parse --verify HEAD)"
dpkg_build "$second/velkor" -us -uc -b

status=0
mapfile -t debs < <(cd "$first" && ls ./*.deb)
[[ ${#debs[@]} == 3 ]] || { echo "the first build made: ${debs[*]}"; exit 1; }
for deb in "${debs[@]}"; do
    deb=${deb#./}
    if cmp "$first/$deb" "$second/$deb"; then
        echo "same bytes: $deb"
    else
        status=1
        diff <(dpkg-deb --info "$first/$deb"; dpkg-deb --contents "$first/$deb") \
             <(dpkg-deb --info "$second/$deb"; dpkg-deb --contents "$second/$deb") || true
    fi
done
[[ $status == 0 ]] || { echo "the two builds' packages differ"; exit 1; }
cp "$first"/*.deb "$root/"

changes=$first/velkor_${debian_version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes
[[ -f $changes ]] || { echo "no $changes"; exit 1; }
# Every tag shown, the overridden ones with their reasons; lintian then
# fails on those too, so the verdict is a run without --show-overrides.
lintian --pedantic --display-info --show-overrides "$changes" >"$root/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$root/lintian.log" || true
lintian --pedantic --fail-on error,warning,pedantic "$changes" >/dev/null 2>&1 ||
    { echo "lintian --pedantic: the E, W or P tags above fail it"; exit 1; }
echo "lintian --pedantic: no error, warning or pedantic tag"
echo "Debian packages of $debian_version in $root"
