/* SPDX-License-Identifier: MIT */
/*
 * Calls velkor_strlset, or the form named on its command line, over a
 * table of cases, one call at a time between
 * two marker stores, for trace_writes.sh to read in a trace of every load
 * and store the program makes. With --cases it prints the table, one call
 * a line: the string's place in the arena, the position of the terminator
 * the call leaves, whether the call has to read the old terminator there,
 * then length, size and fill for the messages. Run, it prints where the
 * arena, the markers and its own stack frame are and makes the calls;
 * with --cases it makes them too, and checks each result and every byte
 * of the arena, natively. C, and no work per byte in the traced run
 * outside the calls: all the program does is in the trace.
 */
#include <velkor.h>

#include "contract.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct call {
    size_t offset;
    size_t length;
    size_t size;
    int fill;
};

enum {
    longest = 1031,
    /* Room before and after the string, so that a store beyond either end
       lands in the arena and is named by its position. */
    margin = 64,
    starts = 16,
    short_lengths = 81,
    long_count = 7,
    /* Long strings start at fewer offsets: 0, 5, 10, 15. */
    long_step = 5,
    sizes_per_length = 9,
    fills_of_nul = 2,
    most_calls = (short_lengths * starts + long_count * ((starts + long_step - 1) / long_step)) *
                 (sizes_per_length + fills_of_nul),
    fill = 0xa5
};
/* Around the widths of the blocks. */
static const size_t long_lengths[long_count] = {127, 128, 129, 255, 256, 1024, longest};
static const char string_byte = 'a';
static const char outside_byte = '#';

static char arena[margin + starts + longest + 1 + margin] __attribute__((aligned(64)));
static volatile unsigned char call_begins;
static volatile unsigned char call_ends;
static struct call calls[most_calls];
static size_t call_count;
static velkor_fill_under_test *under_test;

static size_t terminator_at(const struct call *c)
{
    if (c->size <= 1)
        return 0;
    return c->length < c->size - 1 ? c->length : c->size - 1;
}

/* A call reads the old terminator when that ends the string before the
   bound; at an exact fit the bound ends it first. */
static int reads_old_terminator(const struct call *c)
{
    return c->size > 1 && c->length < c->size - 1;
}

static void add(size_t offset, size_t length, size_t size, int ch)
{
    if (call_count == most_calls) {
        fprintf(stderr, "the table holds more calls than most_calls\n");
        exit(2);
    }
    struct call *c = &calls[call_count++];
    c->offset = offset;
    c->length = length;
    c->size = size;
    c->fill = ch;
}

static void add_length(size_t n, size_t step)
{
    /* No bound; room for one more; an exact fit; cut one short, at half
       and near the start; no room at all. Sizes past n + 2 end at the same
       NUL as n + 2. */
    const size_t candidates[sizes_per_length - 1] = {n + 2, n + 1, n, n / 2 + 1, 3, 2, 1, 0};
    size_t sizes[sizes_per_length];
    size_t count = 0;
    for (size_t i = 0; i < sizeof candidates / sizeof candidates[0]; ++i) {
        int repeated = candidates[i] > n + 2;
        for (size_t j = 0; j < count; ++j)
            repeated = repeated || sizes[j] == candidates[i];
        if (!repeated)
            sizes[count++] = candidates[i];
    }
    sizes[count++] = SIZE_MAX;
    for (size_t offset = 0; offset < starts; offset += step) {
        for (size_t i = 0; i < count; ++i)
            add(offset, n, sizes[i], fill);
        /* A fill of NUL still runs to the old terminator or the bound. */
        add(offset, n, SIZE_MAX, 0);
        add(offset, n, n / 2 + 1, 0);
    }
}

static void build_table(void)
{
    for (size_t n = 0; n < short_lengths; ++n)
        add_length(n, 1);
    for (size_t i = 0; i < long_count; ++i)
        add_length(long_lengths[i], long_step);
}

static char *string_of(const struct call *c)
{
    return arena + margin + c->offset;
}

/* The string at its place, then the one call, alone between the markers. */
static size_t make_call(const struct call *c)
{
    char *str = string_of(c);
    memset(str, string_byte, c->length);
    str[c->length] = '\0';
    /* No store of the setup may sink into the window, nor one of the
       checks rise into it, nor one of the call's own leave it where
       link-time optimisation inlines the call. */
    __asm__ volatile("" ::: "memory");
    call_begins = 1;
    __asm__ volatile("" ::: "memory");
    const size_t stored = under_test(str, c->fill, c->size);
    __asm__ volatile("" ::: "memory");
    call_ends = 1;
    __asm__ volatile("" ::: "memory");
    return stored;
}

/* Every byte of the arena after the call, and the result. */
static int right(const struct call *c, size_t stored)
{
    const size_t start = (size_t)(string_of(c) - arena);
    const size_t len = terminator_at(c);
    if (stored != len + 1)
        return 0;
    for (size_t i = 0; i < sizeof arena; ++i) {
        char want = outside_byte;
        if (i >= start && i < start + len)
            want = (char)c->fill;
        else if (i == start + len || (i == start + c->length && c->length > len))
            want = '\0';
        else if (i > start + len && i < start + c->length)
            want = string_byte;
        if (arena[i] != want)
            return 0;
    }
    return 1;
}

/* Natively: makes every call and checks what it left, and prints the
   table. */
static int list(void)
{
    int failures = 0;
    memset(arena, outside_byte, sizeof arena);
    for (size_t i = 0; i < call_count; ++i) {
        const struct call *c = &calls[i];
        const size_t stored = make_call(c);
        if (!right(c, stored) && failures++ < 10)
            fprintf(stderr, "length=%zu size=%zu fill=%d offset=%zu: returned %zu, or left wrong bytes\n",
                    c->length, c->size, c->fill, c->offset, stored);
        memset(arena, outside_byte, sizeof arena);
        printf("%zu %zu %d length=%zu size=%zu fill=%d\n", (size_t)(string_of(c) - arena),
               terminator_at(c), reads_old_terminator(c), c->length, c->size, c->fill);
    }
    return failures == 0 ? 0 : 1;
}

/* Traced: the calls alone, with no check that would fill the trace with
   loads of its own. */
static int run(void)
{
    char warm_up[1] = {0};
    printf("arena %p %zu begins %p ends %p frame %p\n", (void *)arena, sizeof arena,
           (void *)&call_begins, (void *)&call_ends, __builtin_frame_address(0));
    fflush(stdout);
    memset(arena, outside_byte, sizeof arena);
    /* A first call outside any window: a loader that binds the symbol on
       its first use stores into the program's tables then. */
    under_test(warm_up, 'x', sizeof warm_up);
    for (size_t i = 0; i < call_count; ++i)
        make_call(&calls[i]);
    return 0;
}

int main(int argc, char **argv)
{
    const int listing = argc >= 2 && strcmp(argv[1], "--cases") == 0;
    const char *not_here;
    if (argc > 2 + listing || !velkor_pick(argc == 2 + listing ? argv[1 + listing] : NULL, velkor_strlset, &under_test,
                     &not_here)) {
        fprintf(stderr, "usage: %s [--cases] [FORM]\n", argv[0]);
        return 2;
    }
    if (under_test == NULL) {
        printf("SKIP: the %s form does not run here: %s\n", argv[1 + listing], not_here);
        return 77;
    }
    build_table();
    return listing ? list() : run();
}
