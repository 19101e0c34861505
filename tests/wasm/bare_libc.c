/* SPDX-License-Identifier: MIT */
/* What the module without a C library needs of one: the checks' copies
 * and comparisons (tests/support/contract.c), and the zeroing the compiler
 * may emit. Compiled -ffreestanding, so that no loop here becomes a call
 * to itself. */
#include <string.h>

void *memcpy(void *to, const void *from, size_t n)
{
    unsigned char *d = to;
    const unsigned char *s = from;
    while (n-- != 0)
        *d++ = *s++;
    return to;
}

void *memset(void *to, int c, size_t n)
{
    unsigned char *d = to;
    while (n-- != 0)
        *d++ = (unsigned char)c;
    return to;
}

int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *x = a, *y = b;
    for (; n != 0; --n, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}
