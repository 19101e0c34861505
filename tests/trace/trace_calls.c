/* SPDX-License-Identifier: MIT */
/*
 * Calls velkor_strlset, or the form named on its command line, over the
 * trace sweep's calls, one call at a time between two marker stores, for
 * trace_writes.sh to read in a trace of every load and store the program
 * makes. With --cases it checks each call natively, result and every
 * byte of the arena, as every test does, and prints the table, one call a
 * line: the string's place in the arena, the position of the terminator
 * the call leaves, whether the call has to read the old terminator there,
 * then length, size and fill for the messages. Run, it prints where the
 * arena, the markers and its own stack frame are and makes the calls.
 * C, and no work per byte in the traced run outside the calls and their
 * strings: all the program does is in the trace.
 */
#include <velkor.h>

#include "contract.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

enum {
    /* Room before and after the string, so that a store beyond either end
       lands in the arena and is named by its position. */
    margin = 64,
    longest = 1031,
    arena_bytes = margin + 16 + longest + 1 + margin
};

static unsigned char arena[arena_bytes] __attribute__((aligned(64)));
static unsigned char expected[arena_bytes];
static volatile unsigned char call_begins;
static volatile unsigned char call_ends;
static velkor_fill_under_test *under_test;

static size_t origin_of(const struct velkor_call *c)
{
    return margin + c->offset;
}

/* A call reads the old terminator when that ends the string before the
   bound; at an exact fit the bound ends it first. */
static int reads_old_terminator(const struct velkor_call *c)
{
    return c->terminated && c->size > 1 && c->n < c->size - 1;
}

/* The string at its place, then the one call, alone between the markers. */
static void make_call(const struct velkor_call *c)
{
    char *str = (char *)arena + origin_of(c);
    /* The string's bytes by the C library's memset, which the trace shows
       as a few wide stores: a loop of ours would show a line a byte. Their
       values are the native run's to check. */
    memset(str, 'a', c->n);
    if (c->terminated)
        str[c->n] = '\0';
    /* No store of the setup may sink into the window, nor one of the
       checks rise into it, nor one of the call's own leave it where
       link-time optimisation inlines the call. */
    __asm__ volatile("" ::: "memory");
    call_begins = 1;
    __asm__ volatile("" ::: "memory");
    under_test(str, c->ch, c->size);
    __asm__ volatile("" ::: "memory");
    call_ends = 1;
    __asm__ volatile("" ::: "memory");
}

/* Natively: checks every call as every test does, and prints the table. */
static int list(void)
{
    int failures = 0;
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call c;
    while (velkor_sweep_next(&velkor_trace_sweep, &at, &c)) {
        struct velkor_outcome outcome;
        if (!velkor_check_call(under_test, arena, expected, arena_bytes, origin_of(&c), &c, &outcome) &&
            failures++ < 10) {
            char text[VELKOR_DESCRIPTION_BYTES];
            velkor_describe(text, sizeof text, &c, arena, expected, arena_bytes, origin_of(&c), &outcome);
            fprintf(stderr, "%s", text);
        }
        printf("%zu %zu %d length=%zu size=%zu fill=%d\n", origin_of(&c), velkor_touched(&c) - 1,
               reads_old_terminator(&c), c.n, c.size, c.ch & 0xff);
    }
    return failures == 0 ? 0 : 1;
}

/* Traced: the calls alone, with no check that would fill the trace with
   loads of its own. */
static int run(void)
{
    char warm_up[1] = {0};
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call c;
    printf("arena %p %zu begins %p ends %p frame %p\n", (void *)arena, sizeof arena,
           (void *)&call_begins, (void *)&call_ends, __builtin_frame_address(0));
    fflush(stdout);
    /* A first call outside any window: a loader that binds the symbol on
       its first use stores into the program's tables then. */
    under_test(warm_up, 'x', sizeof warm_up);
    while (velkor_sweep_next(&velkor_trace_sweep, &at, &c))
        make_call(&c);
    return 0;
}

int main(int argc, char **argv)
{
    const int listing = argc >= 2 && strcmp(argv[1], "--cases") == 0;
    const char *not_here;
    if (argc > 2 + listing ||
        !velkor_pick(argc == 2 + listing ? argv[1 + listing] : NULL, velkor_strlset, &under_test,
                     &not_here)) {
        fprintf(stderr, "usage: %s [--cases] [FORM]\n", argv[0]);
        return 2;
    }
    if (under_test == NULL) {
        printf("SKIP: the %s form does not run here: %s\n", argv[1 + listing], not_here);
        return 77;
    }
    return listing ? list() : run();
}
