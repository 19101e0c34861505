/* SPDX-License-Identifier: MIT */
/* The one C library header the checks include, for the machines with no
 * C library (MSP430, bare RISC-V): what c_library.c defines. */
#ifndef VELKOR_BARE_METAL_STRING_H
#define VELKOR_BARE_METAL_STRING_H

#include <stddef.h>

void *memcpy(void *to, const void *from, size_t n);
void *memset(void *to, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);

#endif
