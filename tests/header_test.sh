#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The public header compiles cleanly, pedantic errors on, as every C and
# C++ standard from C89 and C++98 on, with each compiler given; with the
# static and the shared library's export macro; in C++ also included
# inside extern "C", as C headers often are; a null str warns; and in C++
# it brings in no <string>, though its overloads take a std::string.
# Each result names its compiler last, in brackets: a line that begins
# with the compiler and its options reads as a compile command to blhc,
# which then asks it for the build's flags, though nothing is built.
# usage: header_test.sh INCLUDE_DIR COMPILER...
set -euo pipefail
include=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
cat >"$work/use.c" <<'C'
#include <velkor.h>
size_t use(char *s);
size_t use(char *s) { return velkor_strlset(s, '*', 8); }
C
cp "$work/use.c" "$work/use.cpp"
cat >>"$work/use.cpp" <<'CXX'
size_t use_array();
size_t use_array() { char a[4] = "abc"; return velkor::strlset(a, '-'); }
#if __cplusplus >= 202002L
#include <array>
#include <string>
size_t use_span();
size_t use_span() { std::array<char, 4> a = {'a', 'b', 'c', '\0'}; return velkor::strlset(a, '-'); }
size_t use_string();
size_t use_string() { std::string s = "abc"; return velkor::strlset(s, '-'); }
#endif
CXX
sed 's|^#include <velkor.h>$|extern "C" {\n#include <velkor.h>\n}|' "$work/use.cpp" >"$work/wrapped.cpp"
grep -q '^extern "C" {$' "$work/wrapped.cpp"
cat >"$work/string.cpp" <<'CXX'
#include <velkor.h>
namespace std {}
std::string *declared;
CXX
cat >"$work/null.c" <<'C'
#include <velkor.h>
size_t use_null(void);
size_t use_null(void) { return velkor_strlset(NULL, '*', 8); }
C
status=0
for compiler in "$@"; do
    case $compiler in
    *++*) files="use.cpp wrapped.cpp" standards="c++98 c++11 c++17 c++20 c++2b" ;;
    *) files=use.c standards="c89 c99 c11 c17 c2x" ;;
    esac
    for std in $standards; do
        for file in $files; do
            for macro in "" -DVELKOR_STATIC; do
                if "$compiler" -std="$std" -pedantic-errors -Wall -Wextra -Werror ${macro:+"$macro"} -I"$include" \
                    -fsyntax-only "$work/$file"; then
                    echo "ok   $file as $std${macro:+ $macro} ($compiler)"
                else
                    echo "FAIL $file as $std${macro:+ $macro} ($compiler)"
                    status=1
                fi
            done
        done
        [[ $files == *.cpp* ]] || continue
        if messages=$("$compiler" -std="$std" -I"$include" -fsyntax-only "$work/string.cpp" 2>&1); then
            echo "FAIL $std: velkor.h brings in std::string ($compiler)"
            status=1
        elif grep -Eq "string.{1,3} in namespace .{1,3}std" <<<"$messages"; then
            echo "ok   $std: velkor.h declares no std::string ($compiler)"
        else
            printf '%s\n' "$messages"
            echo "FAIL $std: the probe for std::string fails for another reason ($compiler)"
            status=1
        fi
    done
    # A literal null str must draw a warning.
    case $compiler in *++*) null=$work/null.cpp; cp "$work/null.c" "$null" ;; *) null=$work/null.c ;; esac
    if messages=$("$compiler" -Wall -I"$include" -fsyntax-only "$null" 2>&1) && grep -q 'Wnonnull' <<<"$messages"; then
        echo "ok   a null str warns ($compiler)"
    else
        echo "FAIL no -Wnonnull warning for a null str ($compiler)"
        status=1
    fi
done
exit $status
