/* SPDX-License-Identifier: MIT */
/* A C99 user of the installed library: every documented case, each in a
 * buffer with sentinel bytes on both sides. */
#include <stdio.h>

#include <velkor.h>

#include "contract.h"

#define PAD 16

int main(void)
{
    int failed = 0;
    size_t c;

    for (c = 0; c < velkor_case_count; ++c) {
        const struct velkor_case *t = &velkor_cases[c];
        unsigned char buf[PAD + VELKOR_CASE_MAX_BYTES + PAD], want[sizeof buf];
        struct velkor_outcome outcome;

        if (!velkor_check_case(velkor_strlset, buf, want, sizeof buf, PAD, t, &outcome)) {
            char text[VELKOR_DESCRIPTION_BYTES];
            velkor_describe(text, sizeof text, NULL, buf, want, sizeof buf, PAD, &outcome);
            printf("FAIL %s: %s", t->name, text);
            failed = 1;
        }
    }
    printf("%s\n", failed ? "consumer: FAILED" : "consumer: all documented cases passed");
    return failed;
}
