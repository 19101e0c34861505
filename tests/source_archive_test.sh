#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The source archive holds the commit's tracked files and nothing else: in
# a clone given an untracked file, a stray build folder and a tracked file
# changed after the commit, the archive lists exactly what git ls-files
# lists, and the changed file as committed. It carries the commit's time,
# by which packages built from it are dated.
# usage: source_archive_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

clone=$work/velkor
git clone --quiet --shared --no-checkout "$src" "$clone"
git -C "$clone" checkout --quiet --detach "$(git -C "$src" rev-parse --verify HEAD)"
echo "not part of the commit" >"$clone/untracked.txt"
mkdir "$clone/build-old"
echo "# a stray build folder" >"$clone/build-old/CMakeCache.txt"
echo "changed after the commit" >>"$clone/README.md"

if ! (cd "$clone" && cmake --preset package &&
      cmake --build --preset package --target velkor_source_archive) >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "building the source archive failed"
    exit 1
fi
archives=("$clone"/build/package/velkor-*.tar.gz)
[[ ${#archives[@]} == 1 && -f ${archives[0]} ]] || { echo "source archives: ${archives[*]}"; exit 1; }
archive=${archives[0]}
top=$(basename "$archive" .tar.gz)
echo "archive: $top.tar.gz"

tar -tzf "$archive" >"$work/members"
[[ -s $work/members ]] || { echo "$archive lists nothing"; exit 1; }
if grep -v "^$top/" "$work/members"; then
    echo "members above are outside $top/"; exit 1
fi
# Files only: folders are listed with a trailing slash, the top one empty.
sed "s|^$top/||" "$work/members" | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$work/archived"
git -C "$clone" ls-files | LC_ALL=C sort >"$work/tracked"
[[ -s $work/tracked ]] || { echo "git ls-files lists nothing"; exit 1; }
diff -u "$work/tracked" "$work/archived" ||
    { echo "the archive's files (+) are not the tracked files (-)"; exit 1; }
echo "the archive holds the $(wc -l <"$work/tracked") tracked files, and neither untracked.txt nor build-old/"

tar -xzOf "$archive" "$top/README.md" >"$work/README.archived"
git -C "$clone" show HEAD:README.md | cmp - "$work/README.archived" ||
    { echo "README.md in the archive is not the committed one"; exit 1; }
echo "README.md in the archive is the committed one, not the work tree's"

commit_time=$(git -C "$clone" log -1 --format=%ct HEAD)
[[ $commit_time =~ ^[0-9]+$ ]] || { echo "no commit time for HEAD: '$commit_time'"; exit 1; }
carried=$(tar -xzOf "$archive" "$top/packaging/commit.cmake") ||
    { echo "the archive holds no packaging/commit.cmake"; exit 1; }
carried=$(sed -n 's/^set(velkor_archived_commit_time "\(.*\)")$/\1/p' <<<"$carried")
[[ $carried == "$commit_time" ]] ||
    { echo "packaging/commit.cmake in the archive gives the time '$carried', not the commit's $commit_time"; exit 1; }
echo "the archive carries the commit's time, $commit_time"
