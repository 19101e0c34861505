#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Requires the same bytes as the package build's release artefacts in
# ARTEFACT_DIR (made from the commit's source archive, dated by the
# commit, the suite run under dh_auto_test) from three more builds of the
# commit: its artefacts from a clone whose files are dated a day before
# the commit, made later under another umask, dated by SOURCE_DATE_EPOCH
# set to its time, with nocheck and by a user with their own git
# configuration, on another filesystem than this check's temporary folder
# (tmpfs where that is on disk) where one is there; from the source
# archive, unpacked, dated by what it carries, its files now; and the
# Debian packages by dpkg-buildpackage -b straight in a second clone.
# Then, in ARTEFACT_DIR: SHA256SUMS matches the artefacts, and every
# member of each is dated by the commit, owned by root and in sorted
# order.
# usage: reproducible_test.sh SOURCE_DIR ARTEFACT_DIR
set -euo pipefail
src=$1 one=$2
work=$(mktemp -d)
elsewhere=""
trap 'rm -rf "$work" ${elsewhere:+"$elsewhere"}' EXIT
trap 'exit 1' INT TERM

commit=$(git -C "$src" rev-parse --verify HEAD)
epoch=$(git -C "$src" log -1 --format=%ct "$commit")
[[ $epoch =~ ^[0-9]+$ ]] || { echo "no commit time for $commit: '$epoch'"; exit 1; }
echo "commit $commit, time $epoch"
# The package build takes its time from the environment where it is set.
if [[ -n ${SOURCE_DATE_EPOCH:-} && $SOURCE_DATE_EPOCH != "$epoch" ]]; then
    echo "SOURCE_DATE_EPOCH is $SOURCE_DATE_EPOCH, not the commit's time: $one is dated by it"
    exit 1
fi

# filesystem DIR: the type of the filesystem that holds DIR.
filesystem() {
    local type
    type=$(stat -f -c %T "$1")
    [[ -n $type ]] || { echo "stat gives no filesystem type for $1"; exit 1; }
    echo "$type"
}
# The clone goes to the first folder of these on a filesystem of another
# type than the temporary folder's: tmpfs first, then disk, for a
# temporary folder on tmpfs.
here=$(filesystem "$work")
for dir in /dev/shm "${XDG_RUNTIME_DIR:-}" /run/shm /var/tmp; do
    [[ -n $dir && -d $dir && -w $dir ]] || continue
    there=$(filesystem "$dir")
    [[ $there != "$here" ]] || continue
    elsewhere=$(mktemp -d -p "$dir")
    break
done
if [[ -n $elsewhere ]]; then
    echo "the clone on $there ($elsewhere), the rest on $here ($work)"
else
    echo "no folder on a filesystem other than $here: every build on $here ($work)"
fi

# clone DIR: a clone of the commit in DIR.
clone() {
    git clone --quiet --shared --no-checkout "$src" "$1"
    git -C "$1" checkout --quiet --detach "$commit"
}
# These builds leave the suite out: the packages must not depend on it.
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
[[ -s $one/SHA256SUMS ]] || { echo "no SHA256SUMS in $one: build the package preset first"; exit 1; }
second=${elsewhere:-$work}/second-clone/velkor
mkdir -p "${second%/*}"
clone "$second"
# Built by a user whose git configuration would change the archive's
# modes and line endings, from files that predate the commit, as a work
# tree's may.
printf '[tar]\n\tumask = 0077\n[core]\n\tautocrlf = true\n' >"$work/gitconfig"
build "$second" 077 "@$((epoch - 86400))" SOURCE_DATE_EPOCH="$epoch" GIT_CONFIG_GLOBAL="$work/gitconfig" "$nocheck"
two=$second/build/package

mapfile -t names < <(awk '{ print $2 }' "$one/SHA256SUMS")
listed=$(printf '%s\n' "${names[@]}" | sed -E 's/_[^_]+_[^_]+\.deb$/.deb/; s/-[0-9.]+\.tar\.gz$/.tar.gz/' | sort | tr '\n' ' ')
[[ $listed == "libvelkor-dev.deb libvelkor1-dbgsym.deb libvelkor1.deb velkor.tar.gz " ]] ||
    { echo "SHA256SUMS lists: ${names[*]}"; exit 1; }
(cd "$one" && sha256sum --check --strict SHA256SUMS)

# The third build: the package build's source archive, unpacked under
# another umask, without git's help or SOURCE_DATE_EPOCH.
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
[[ $status == 0 ]] ||
    { echo "builds of $commit differ (or $one holds another commit's: build the package preset again)"; exit 1; }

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
