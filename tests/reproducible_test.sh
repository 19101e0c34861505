#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release artefacts of the commit three times and the Debian
# packages a fourth, and requires the same bytes: from two clones, a
# second apart, under different umasks, with files dated a day before the
# commit and now, the first dated by the commit and running the suite
# under dh_auto_test, the second dated by SOURCE_DATE_EPOCH set to its
# time, with nocheck and by a user with their own git configuration, on
# another filesystem (tmpfs where the first is on disk) where one is
# there; from the first build's source archive, unpacked, dated by what it
# carries; and by dpkg-buildpackage -b straight in a third clone. Then, in
# the first build: SHA256SUMS matches the artefacts, and every member of
# each is dated by the commit, owned by root and in sorted order.
# usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
elsewhere=""
trap 'rm -rf "$work" ${elsewhere:+"$elsewhere"}' EXIT
trap 'exit 1' INT TERM

commit=$(git -C "$src" rev-parse --verify HEAD)
epoch=$(git -C "$src" log -1 --format=%ct "$commit")
[[ $epoch =~ ^[0-9]+$ ]] || { echo "no commit time for $commit: '$epoch'"; exit 1; }
echo "commit $commit, time $epoch"

# filesystem DIR: the type of the filesystem that holds DIR.
filesystem() {
    local type
    type=$(stat -f -c %T "$1")
    [[ -n $type ]] || { echo "stat gives no filesystem type for $1"; exit 1; }
    echo "$type"
}
# The second clone goes to the first folder of these on a filesystem of
# another type than the first clone's: tmpfs first, then disk, for a
# first clone on tmpfs.
here=$(filesystem "$work")
for dir in /dev/shm "${XDG_RUNTIME_DIR:-}" /run/shm /var/tmp; do
    [[ -n $dir && -d $dir && -w $dir ]] || continue
    there=$(filesystem "$dir")
    [[ $there != "$here" ]] || continue
    elsewhere=$(mktemp -d -p "$dir")
    break
done
if [[ -n $elsewhere ]]; then
    echo "the first clone on $here ($work), the second on $there ($elsewhere)"
else
    echo "no folder on a filesystem other than $here: both clones on $here ($work)"
fi

# clone DIR: a clone of the commit in DIR.
clone() {
    git clone --quiet --shared --no-checkout "$src" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
}
# The builds after the first leave the suite out: the packages must not
# depend on it.
nocheck=DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck"
# build DIR UMASK FILE_TIME [ENV...]: the package preset's configure and
# build steps in the source tree DIR, whose files are first dated
# FILE_TIME (as date -d takes it).
build() {
    local tree=$1 mask=$2 time=$3
    shift 3
    find "$tree" -path "$tree/.git" -prune -o -exec touch --no-dereference --date="$time" {} +
    if ! (cd "$tree" && umask "$mask" &&
          env "$@" cmake --preset package &&
          env "$@" cmake --build --preset package) >"$tree.log" 2>&1; then
        cat "$tree.log"
        echo "building the artefacts in $tree failed"
        exit 1
    fi
}
first=$work/first/velkor
second=${elsewhere:-$work}/second-clone/velkor
mkdir -p "${first%/*}" "${second%/*}"
clone "$first"
clone "$second"
# The first clone's files predate the commit, as a work tree's may.
build "$first" 022 "@$((epoch - 86400))" -u SOURCE_DATE_EPOCH
sleep 1
# The second is built by a user whose git configuration would change the
# archive's modes and line endings.
printf '[tar]\n\tumask = 0077\n[core]\n\tautocrlf = true\n' >"$work/gitconfig"
build "$second" 077 now SOURCE_DATE_EPOCH="$epoch" GIT_CONFIG_GLOBAL="$work/gitconfig" "$nocheck"
one=$first/build/package two=$second/build/package

[[ -s $one/SHA256SUMS ]] || { echo "no SHA256SUMS in $one"; exit 1; }
mapfile -t names < <(awk '{ print $2 }' "$one/SHA256SUMS")
listed=$(printf '%s\n' "${names[@]}" | sed -E 's/_[^_]+_[^_]+\.deb$/.deb/; s/-[0-9.]+\.tar\.gz$/.tar.gz/' | sort | tr '\n' ' ')
[[ $listed == "libvelkor-dev.deb libvelkor1-dbgsym.deb libvelkor1.deb velkor.tar.gz " ]] ||
    { echo "SHA256SUMS lists: ${names[*]}"; exit 1; }
(cd "$one" && sha256sum --check --strict SHA256SUMS)

# The third build: the first one's source archive, unpacked under another
# umask, without git's help or SOURCE_DATE_EPOCH.
for name in "${names[@]}"; do
    [[ $name != *.tar.gz ]] || archived=$name
done
mkdir "$work/unpacked"
(umask 027 && tar -xzf "$one/$archived" -C "$work/unpacked")
unpacked=$work/unpacked/${archived%.tar.gz}
[[ -d $unpacked ]] || { echo "$archived does not unpack to ${archived%.tar.gz}/"; exit 1; }
build "$unpacked" 027 now -u SOURCE_DATE_EPOCH GIT_DIR=/nonexistent "$nocheck"
three=$unpacked/build/package

# The fourth: dpkg-buildpackage as docs/install.md has it, in the top of a
# checkout, which writes the packages to the folder above it.
four=$work/checkout
clone "$four/velkor"
if ! (cd "$four/velkor" && env SOURCE_DATE_EPOCH="$epoch" "$nocheck" dpkg-buildpackage -us -uc -b) \
        >"$four.log" 2>&1; then
    tail -n 60 "$four.log"
    echo "dpkg-buildpackage -b in $four/velkor failed"
    exit 1
fi

status=0
for other in "$two" "$three" "$four"; do
    for name in SHA256SUMS "${names[@]}"; do
        # The fourth build writes packages only.
        [[ $other != "$four" || $name == *.deb ]] || continue
        if cmp "$one/$name" "$other/$name"; then
            echo "same bytes: $name in $other"
            continue
        fi
        status=1
        if [[ $name == *.deb ]]; then
            diff <(dpkg-deb --info "$one/$name"; dpkg-deb --contents "$one/$name") \
                 <(dpkg-deb --info "$other/$name"; dpkg-deb --contents "$other/$name") || true
        fi
    done
done
[[ $status == 0 ]] || { echo "builds of $commit differ"; exit 1; }

# members NAME TARFILE: fails unless every member of TARFILE (plain or
# compressed) is owned by 0/0, dated $epoch and in sorted order (symbolic
# links sorted apart).
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
members() {
    local listing
    listing=$(TZ=UTC tar -tv --numeric-owner --full-time -f "$2")
    [[ -n $listing ]] || { echo "$1: no members"; exit 1; }
    awk -v stamp="$stamp" '$2 != "0/0" || $4 " " $5 != stamp { print "  " $0; bad = 1 }
                           END { exit bad }' <<<"$listing" ||
        { echo "$1: the members above are not owned by 0/0 and dated $stamp"; exit 1; }
    # dpkg-deb puts symbolic links after everything else.
    for link in 0 1; do
        awk -v link=$link '($1 ~ /^l/) == link { print $6 }' <<<"$listing" | LC_ALL=C sort --check ||
            { echo "$1: members not in sorted order"; exit 1; }
    done
    echo "owned by root, dated $stamp, sorted: $1"
}
for name in "${names[@]}"; do
    case $name in
        *.deb)
            dpkg-deb --ctrl-tarfile "$one/$name" >"$work/control.tar"
            members "$name (control)" "$work/control.tar"
            dpkg-deb --fsys-tarfile "$one/$name" >"$work/data.tar"
            members "$name (data)" "$work/data.tar" ;;
        *) members "$name" "$one/$name" ;;
    esac
done
echo "reproducible: $commit"
