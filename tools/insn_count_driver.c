/* SPDX-License-Identifier: MIT */
/*
 * The calls that tools/insn_count.sh counts: velkor_strlset once for each
 * length and start offset, with room to spare: the lengths given as
 * arguments, up to LONGEST, else those of the platforms page's table. next_call_counted() runs
 * right before each of them, so that an instruction trace shows where one
 * call begins; a line on stdout names each call, in the same order. Every
 * call's result is checked, so that only calls that did their work count.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velkor.h"

#define OFFSETS 16
#define LONGEST 1024

static const size_t table_lengths[] = {7, 15, 31, 64, LONGEST};

/* Room for the longest string at the last offset, its terminator and one
 * byte after it that must stay as it was. */
static char buffer[OFFSETS + LONGEST + 2] __attribute__((aligned(64)));

__attribute__((noinline)) void next_call_counted(void)
{
    /* Keeps the call to this empty function. */
    __asm__ volatile("");
}

static int untouched(size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (buffer[i] != '-')
            return 0;
    return 1;
}

/* One call at each offset; 1 where one did not do its work. */
static int fill_each(size_t length)
{
    for (size_t offset = 0; offset < OFFSETS; ++offset) {
        char *str = buffer + offset;
        memset(buffer, '-', sizeof buffer);
        memset(str, 'a', length);
        str[length] = '\0';
        next_call_counted();
        const size_t stored = velkor_strlset(str, '#', SIZE_MAX);
        int filled = stored == length + 1 && str[length] == '\0';
        for (size_t i = 0; i < length; ++i)
            filled = filled && str[i] == '#';
        if (!filled || !untouched(0, offset) ||
            !untouched(offset + length + 1, sizeof buffer)) {
            fprintf(stderr, "wrong result at length %zu, offset %zu\n", length, offset);
            return 1;
        }
        printf("%zu %zu\n", length, offset);
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 1) {
        for (size_t l = 0; l < sizeof table_lengths / sizeof table_lengths[0]; ++l)
            if (fill_each(table_lengths[l]))
                return 1;
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        char *end;
        const unsigned long length = strtoul(argv[i], &end, 10);
        if (*argv[i] < '0' || *argv[i] > '9' || *end != '\0' || length > LONGEST) {
            fprintf(stderr, "usage: %s [LENGTH...], each 0 to %d\n", argv[0], LONGEST);
            return 2;
        }
        if (fill_each(length))
            return 1;
    }
    return 0;
}
