/* SPDX-License-Identifier: MIT */
/* For a freestanding wasm64 build, which has no C library (wasi-libc is
 * wasm32 only): the three routines of <string.h> that tests/support/ and
 * the module's own tests/wasm/bare_libc.c use. */
#ifndef VELKOR_WASM_STRING_H
#define VELKOR_WASM_STRING_H

#include <stddef.h>

void *memcpy(void *to, const void *from, size_t n);
void *memset(void *to, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);

#endif
