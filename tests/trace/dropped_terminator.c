/* SPDX-License-Identifier: MIT */
/*
 * A fill that is right in every byte it leaves but stores no terminator
 * where the string's own NUL already is, as gcc 12 -O2 compiled the block
 * fill while the terminator's store was an ordinary one: the trace must
 * name exactly that.
 */
#include <velkor.h>

size_t velkor_strlset(char *str, int ch, size_t size)
{
    char *s = str;
    for (; size > 1; --size) {
        if (*s == '\0')
            return (size_t)(s - str) + 1;
        *s++ = (char)ch;
    }
    *s = '\0';
    return (size_t)(s - str) + 1;
}
