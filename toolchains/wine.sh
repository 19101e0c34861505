#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine for the tests, in a wine prefix of its
# own under the build tree. winedbg is switched off, so that a crash ends
# the program with a failing exit status instead of a debugger session
# that may report success; mono and gecko are not offered for install.
# usage: wine.sh WINE64 PROGRAM [ARG...] (toolchains/mingw-w64.cmake finds
# wine64)
set -euo pipefail
wine=$1
shift
: "${WINEPREFIX:=$PWD/.wine}"
export WINEPREFIX
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
export WINEDEBUG=-all
exec "$wine" "$@"
