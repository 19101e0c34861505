/* SPDX-License-Identifier: MIT */
/* The C library functions the checks and the compiler call, for the
 * machines with none here (MSP430, bare RISC-V). Compiled freestanding,
 * so that no loop here becomes a call of itself. */
#include <stddef.h>
#include <string.h>

void *memcpy(void *to, const void *from, size_t n)
{
    unsigned char *t = to;
    const unsigned char *f = from;
    while (n-- != 0)
        *t++ = *f++;
    return to;
}

void *memset(void *to, int c, size_t n)
{
    unsigned char *t = to;
    while (n-- != 0)
        *t++ = (unsigned char)c;
    return to;
}

int memcmp(const void *a, const void *b, size_t n)
{
    const unsigned char *x = a, *y = b;
    for (; n != 0; --n, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}
