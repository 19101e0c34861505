# SPDX-License-Identifier: MIT
# Sourced by consumers.sh and install_test.sh: how a user's program or
# shared object links velkor. Every input is a parameter.
# shellcheck shell=bash
set -euo pipefail

# links KIND FILE: FILE loads libvelkor.so.1 (shared), or holds
# velkor_strlset itself and loads no libvelkor (static).
links() {
    local kind=$1 file=$2 dynamic symbols needed own
    dynamic=$(readelf -d "$file")
    symbols=$(nm --defined-only "$file")
    needed=$(sed -n 's/.*(NEEDED).*\[\(libvelkor[^]]*\)\]/\1/p' <<<"$dynamic")
    own=$(awk '$NF == "velkor_strlset" { print $NF }' <<<"$symbols")
    case $kind in
    shared) [[ $needed == libvelkor.so.1 && -z $own ]] ;;
    static) [[ -z $needed && -n $own ]] ;;
    esac || { echo "$file does not link the $kind library (it loads: ${needed:-none}; it defines: ${own:-none})"; exit 1; }
    echo "   $(basename "$file"): $kind"
}

# keeps_velkor_to_itself FILE: a user's shared object exports its own
# function and no symbol of velkor.
keeps_velkor_to_itself() {
    local symbols exports
    symbols=$(nm -D --defined-only "$1")
    exports=$(awk '$NF != "plugin_mask" { print $NF }' <<<"$symbols")
    [[ -z $exports ]] || { echo "$1 exports: $exports"; exit 1; }
}
