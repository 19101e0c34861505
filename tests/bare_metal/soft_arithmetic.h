/* SPDX-License-Identifier: MIT */
/* Multiply and divide by shifts, adds and subtractions, for the compiler
 * runtime's helpers that the checks' own code calls where the CPU has no
 * such instruction and no runtime is here (MSP430, rv32i). Words of up to
 * 32 bits. */
#ifndef VELKOR_SOFT_ARITHMETIC_H
#define VELKOR_SOFT_ARITHMETIC_H

#include <stdint.h>

static uint32_t soft_multiply(uint32_t a, uint32_t b)
{
    uint32_t product = 0;
    for (; b != 0; b >>= 1, a <<= 1)
        if (b & 1)
            product += a;
    return product;
}

/* a / b, and a % b in remainder, for a and b whose highest bit is top
 * (a constant: MSP430 would shift by a variable with a call). */
static uint32_t soft_divide(uint32_t a, uint32_t b, uint32_t top, uint32_t *remainder)
{
    uint32_t quotient = 0, bit;
    *remainder = 0;
    for (bit = top; bit != 0; bit >>= 1) {
        *remainder = *remainder << 1 | ((a & bit) != 0);
        if (*remainder >= b) {
            *remainder -= b;
            quotient |= bit;
        }
    }
    return quotient;
}

#endif
