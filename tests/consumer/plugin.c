/* SPDX-License-Identifier: MIT */
/* A user's shared object that uses the library. Built against the static
 * library, it must keep velkor_strlset to itself: it exports only its own
 * function. */
#include <velkor.h>

__attribute__((visibility("default"))) size_t plugin_mask(char *s, size_t size);

size_t plugin_mask(char *s, size_t size)
{
    return velkor_strlset(s, '*', size);
}
