/* SPDX-License-Identifier: MIT */
/* The C library functions the checks and the compiler call, for the
 * machines with none here (MSP430, bare RISC-V). Compiled freestanding,
 * so that no loop here becomes a call of itself. A word at a time where
 * both sides are aligned, as the checks' copies of the arena mostly are:
 * mspdebug's simulator takes most of its run in them. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef uintptr_t __attribute__((__may_alias__)) word;

static int aligned(const void *a, const void *b)
{
    return (((uintptr_t)a | (uintptr_t)b) & (sizeof(word) - 1)) == 0;
}

void *memcpy(void *to, const void *from, size_t n)
{
    unsigned char *t = to;
    const unsigned char *f = from;
    if (aligned(t, f)) {
        for (; n >= sizeof(word); n -= sizeof(word), t += sizeof(word), f += sizeof(word))
            *(word *)t = *(const word *)f;
    }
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
    if (aligned(x, y)) {
        for (; n >= sizeof(word) && *(const word *)x == *(const word *)y;
             n -= sizeof(word), x += sizeof(word), y += sizeof(word))
            ;
    }
    for (; n != 0; --n, ++x, ++y)
        if (*x != *y)
            return *x < *y ? -1 : 1;
    return 0;
}
