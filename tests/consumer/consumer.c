/* SPDX-License-Identifier: MIT */
/* A C99 user of the installed library: every row of the documented result
 * table, each in a buffer with sentinel bytes on both sides. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <velkor.h>

#define PAD 16

struct row {
    const char *name;
    const char *buffer; /* exactly `bytes` bytes, terminator included */
    size_t bytes;
    int ch;
    size_t size;
    size_t result;
    const char *after;
};

static const struct row rows[] = {
    {"size 0", "abc", 4, 'x', 0, 1, "\0bc"},
    {"size 1", "abc", 4, 'x', 1, 1, "\0bc"},
    {"empty string", "", 1, 'x', 10, 1, ""},
    {"n < size - 1", "abc", 4, 'x', 10, 4, "xxx"},
    {"n = size - 1", "abc", 4, 'x', 4, 4, "xxx"},
    {"n > size - 1", "abcdef", 7, 'x', 4, 4, "xxx\0ef"},
    {"NUL fill", "abc", 4, 0, 10, 4, "\0\0\0"},
    {"ch 321", "abc", 4, 321, 10, 4, "AAA"},
    {"ch -1", "abc", 4, -1, 10, 4, "\377\377\377"},
    {"SIZE_MAX", "abcdef", 7, 'x', SIZE_MAX, 7, "xxxxxx"},
};

int main(void)
{
    int failed = 0;
    size_t r;

    for (r = 0; r < sizeof rows / sizeof rows[0]; ++r) {
        const struct row *t = &rows[r];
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
    printf("%s\n", failed ? "consumer: FAILED" : "consumer: all rows passed");
    return failed;
}
