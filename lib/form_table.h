/* SPDX-License-Identifier: MIT */
/* Every form of the fill under a name of its own, for the tests and the
 * benchmarks: a test-only library, built with the options the shipped
 * one is built with. Plain C, for C and C++ programs alike. */
#ifndef VELKOR_FORM_TABLE_H
#define VELKOR_FORM_TABLE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t velkor_fill(char *str, int ch, size_t size);

/* A form: its fill, or NULL where it cannot run, with the reason. */
struct velkor_form {
    const char *name;
    velkor_fill *fill;
    const char *not_here;
};

extern const struct velkor_form velkor_forms[];
extern const size_t velkor_form_count;

#ifdef __cplusplus
}
#endif

#endif
