/* SPDX-License-Identifier: MIT */
/* What the tests know of velkor_strlset without looking at it: the
 * documented cases, the reference pass every call is checked against, the
 * calls a sweep makes and the one step that checks a call. Plain C99,
 * calling only the C library's memcpy and memcmp, for the unit tests, a C
 * user's program, the bare-metal runner, the fuzzer, the trace check and
 * the benchmarks alike. */
#ifndef VELKOR_TESTS_CONTRACT_H
#define VELKOR_TESTS_CONTRACT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The reference pass, one byte at a time: test, store, count the room
 * down. The string is filled up to its terminator or the last byte of its
 * room, whichever comes first, and terminated there; no byte past that
 * is read. Inline, so that the benchmarks' plain loop compiles it with
 * its own options. */
static inline size_t velkor_model(char *str, int ch, size_t size)
{
    const char fill = (char)ch;
    size_t len = 0;
    size_t room;
    for (room = size; str[len] != '\0' && room > 1; --room)
        str[len++] = fill;
    str[len] = '\0';
    return len + 1;
}

/* The longest buffer of a documented case; a longer one does not compile. */
#define VELKOR_CASE_MAX_BYTES 16

/* A documented case: the caller's buffer exactly as laid out (terminator
 * included where there is one), the call, and the buffer after it. */
struct velkor_case {
    const char *name;
    const char *buffer;
    size_t bytes; /* of buffer, and of after */
    int ch;
    size_t size;
    size_t result;
    const char *after;
};

extern const struct velkor_case velkor_cases[];
extern const size_t velkor_case_count;

/* One call of a sweep: a string of n characters, `offset` bytes past an
 * aligned boundary. A terminated string has its NUL at n; an unterminated
 * buffer holds no NUL at all, and its size, n + 1, cuts it. */
struct velkor_call {
    size_t offset;
    size_t n;
    int terminated;
    size_t size;
    int ch;
};

/* The bytes the call may touch, str[0..len]: len + 1. */
size_t velkor_touched(const struct velkor_call *call);

/* Every offset below `offsets`, every length up to max_length and then
 * each of the long lengths, every fill, and for each length the sizes
 * that matter: none and one byte of room, two and three, half the
 * length, the cuts one and two short, the exact fit, spare room of 1 to
 * `spare` bytes, the unbounded sizes, and the unterminated buffer. */
struct velkor_sweep {
    size_t offsets;
    size_t max_length;
    const size_t *long_lengths;
    size_t long_length_count;
    const int *fills;
    size_t fill_count;
    size_t spare;
};

/* The named sweeps. Each takes the first of one list of fills: 'x' and
 * NUL, 0x7f, 0x80, 0xff, -1, 321, INT_MIN, INT_MAX. */
/* Every alignment of a cache line, lengths up to 150 and around a page,
 * every fill, spare room up to 40 bytes: the unit tests' sweep. */
extern const struct velkor_sweep velkor_full_sweep;
/* For a buffer whose last byte a call may touch is the last accessible
 * one (a heap block's end, a guard page): lengths up to 300 at one offset,
 * 'x' and NUL, spare room up to 3 bytes. */
extern const struct velkor_sweep velkor_edge_sweep;
/* Every byte but str[0..len] fenced: every start up to 2 words past a word
 * boundary, lengths through three blocks of 32 bytes on every word size
 * and a rest after them, 'x' and NUL. */
#define VELKOR_FENCED_MAX_LENGTH (3 * 32 + 1)
extern const struct velkor_sweep velkor_fenced_sweep;
/* Every way through the fill on a stack of its own: short and long
 * strings at 8 offsets, 'x' only. */
extern const struct velkor_sweep velkor_stack_sweep;
/* For a machine with little memory (bare metal, 8 KiB of RAM on AVR):
 * offsets 0 to 7, lengths up to 300, every fill, spare room up to 2
 * bytes; and strings whose last touchable byte ends memory, lengths up
 * to 300, 'x' and NUL. */
extern const struct velkor_sweep velkor_small_sweep;
extern const struct velkor_sweep velkor_small_edge_sweep;
/* Traced calls: 16 offsets, lengths through two blocks and a few long
 * ones, 'x' and NUL, no spare room past the exact fit's next size. */
extern const struct velkor_sweep velkor_trace_sweep;

/* Where a sweep is: all 0 to start. */
struct velkor_sweep_at {
    size_t fill, offset, length, slot;
};

/* Writes the sweep's next call into *call and moves on; returns 0 once
 * all were made. */
int velkor_sweep_next(const struct velkor_sweep *sweep, struct velkor_sweep_at *at,
                      struct velkor_call *call);

/* Lays out the call's buffer in window[0..bytes): str at window[origin],
 * its n characters, its NUL at n where it is terminated and the window
 * holds it, and every other byte a sentinel. No string or sentinel byte is
 * NUL or the fill, so that every stray store shows. */
void velkor_lay_out(unsigned char *window, size_t bytes, size_t origin,
                    const struct velkor_call *call);

/* A fill under test: velkor_strlset or one of its forms. */
typedef size_t velkor_fill_under_test(char *str, int ch, size_t size);

/* What a checked call did: its result, the model's, and the first byte of
 * the window that differs from the model's (the window's size if none). */
struct velkor_outcome {
    size_t result;
    size_t expected;
    size_t first_wrong;
};

/* The one step every check makes: lays out window[0..bytes) for the call
 * with str at window[origin], runs the model on a copy in expected, calls
 * fill and compares result and every byte. Returns 1 when all agree. */
int velkor_check_call(velkor_fill_under_test *fill, unsigned char *window,
                      unsigned char *expected, size_t bytes, size_t origin,
                      const struct velkor_call *call, struct velkor_outcome *outcome);

/* The same for a documented case: its buffer at window[origin] among
 * sentinels, its bytes after the call as expected. The window holds at
 * least origin + VELKOR_CASE_MAX_BYTES bytes. */
int velkor_check_case(velkor_fill_under_test *fill, unsigned char *window,
                      unsigned char *expected, size_t bytes, size_t origin,
                      const struct velkor_case *c, struct velkor_outcome *outcome);

/* The step in two halves, for a caller that fences the call: the layout
 * and the model (returns the model's result), then the comparison. */
size_t velkor_prepare(unsigned char *window, unsigned char *expected, size_t bytes,
                      size_t origin, const struct velkor_call *call);
int velkor_judge(const unsigned char *window, const unsigned char *expected, size_t bytes,
                 size_t result, size_t want, struct velkor_outcome *outcome);

/* Describes a failed check in text[0..text_size), NUL-terminated: the
 * call (none for a documented case, which has its name), the results, the first wrong byte by its position relative to str
 * and the bytes around it, expected and actual. */
enum { VELKOR_DESCRIPTION_BYTES = 512 };
void velkor_describe(char *text, size_t text_size, const struct velkor_call *call,
                     const unsigned char *window, const unsigned char *expected,
                     size_t bytes, size_t origin, const struct velkor_outcome *outcome);

/* The fill a test program checks: NULL or "shipped" names the library as
 * the program links it (shipped: velkor_strlset, as the program passes
 * it), any other name a form of the table. Returns 0 for a name that is none;
 * *fill is NULL for a form that cannot run here, with the reason. */
int velkor_pick(const char *name, velkor_fill_under_test *shipped, velkor_fill_under_test **fill,
                const char **not_here);

/* For a program run as PROGRAM [FORM]: the fill it checks. A bad command
 * line exits with 2; a form that cannot run here exits with 77, which
 * ctest takes as skipped, saying why. */
velkor_fill_under_test *velkor_pick_from_arguments(int argc, char **argv,
                                                   velkor_fill_under_test *shipped);

#ifdef __cplusplus
}
#endif

#endif
