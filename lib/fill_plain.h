// SPDX-License-Identifier: MIT
// The plain pass: one byte at a time, the smallest code. It runs where
// code size or debugging matters, and on compilers the block fill is not
// written for.
#ifndef VELKOR_FILL_PLAIN_H
#define VELKOR_FILL_PLAIN_H

#include <stddef.h>

#include "compiler.h"

namespace velkor {

VELKOR_INLINE size_t fill_plain(char *str, int ch, size_t size) noexcept
{
    const char fill = static_cast<char>(ch);
    char *s = str;
    // size counts down, so a size of 0 cannot wrap into an unbounded fill.
    // Rotated, the loop ends each round with just its two tests.
    if (size > 1 && *s != '\0') {
        do
            *s++ = fill;
        while (--size > 1 && *s != '\0');
    }
    // Volatile, so that no compiler drops the store where it has just seen
    // the byte is 0: every build writes the terminator.
    *static_cast<volatile char *>(s) = '\0';
    return static_cast<size_t>(s - str) + 1;
}

} // namespace velkor

#endif
