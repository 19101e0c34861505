/* SPDX-License-Identifier: MIT */
/* A C99 user of the installed library: every documented case, each in a
 * buffer with sentinel bytes on both sides. */
#include <stdio.h>
#include <string.h>

#include <velkor.h>

#include "contract.h"

#define PAD 16

int main(void)
{
    int failed = 0;
    size_t c;

    for (c = 0; c < velkor_case_count; ++c) {
        const struct velkor_case *t = &velkor_cases[c];
        unsigned char buf[PAD + 16 + PAD], want[sizeof buf];
        size_t got, i;

        memset(buf, 0xA5, sizeof buf);
        memcpy(buf + PAD, t->buffer, t->bytes);
        memcpy(want, buf, sizeof buf);
        memcpy(want + PAD, t->after, t->bytes);

        got = velkor_strlset((char *)buf + PAD, t->ch, t->size);
        for (i = 0; i < sizeof buf && buf[i] == want[i]; ++i)
            ;
        if (got != t->result || i != sizeof buf) {
            printf("FAIL %s: result %zu (expected %zu), first wrong byte at str[%d]\n", t->name,
                   got, t->result, (int)i - PAD);
            failed = 1;
        }
    }
    printf("%s\n", failed ? "consumer: FAILED" : "consumer: all documented cases passed");
    return failed;
}
