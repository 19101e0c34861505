/* SPDX-License-Identifier: MIT */
#include "contract.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

/* A row of the table; the sizes of buffer and after are the literals'
 * without the terminator the compiler adds, and a row whose after is not
 * as long as its buffer, or longer than VELKOR_CASE_MAX_BYTES, does not
 * compile. */
#define CASE(name, buffer, ch, size, result, after)                                          \
    {name, buffer,                                                                           \
     sizeof buffer - 1 + 0 * sizeof(char[sizeof buffer == sizeof after ? 1 : -1]) +         \
         0 * sizeof(char[sizeof buffer - 1 <= VELKOR_CASE_MAX_BYTES ? 1 : -1]),             \
     ch, size, result, after}

/* The documented results, one row per case, with the bytes after the call
 * spelled out in full. */
const struct velkor_case velkor_cases[] = {
    CASE("empty, size 0", "\0", 'x', 0, 1, "\0"),
    CASE("empty, size 1", "\0", 'x', 1, 1, "\0"),
    CASE("empty, room to spare", "\0", 'x', 10, 1, "\0"),
    CASE("size 0 empties the string", "abc\0", 'x', 0, 1, "\0bc\0"),
    CASE("size 1 empties the string", "abc\0", 'x', 1, 1, "\0bc\0"),
    CASE("shorter than its room", "abc\0", 'x', 10, 4, "xxx\0"),
    CASE("exact fit", "abc\0", 'x', 4, 4, "xxx\0"),
    CASE("one past the room is cut", "abcd\0", 'x', 4, 4, "xxx\0\0"),
    CASE("cut leaves the rest in place", "abcdef\0", 'x', 4, 4, "xxx\0ef\0"),
    CASE("size 2 keeps one character", "abcdef\0", 'x', 2, 2, "x\0cdef\0"),
    CASE("NUL fill", "abc\0", 0, 10, 4, "\0\0\0\0"),
    CASE("NUL fill, cut", "abcdef\0", 0, 4, 4, "\0\0\0\0ef\0"),
    CASE("ch keeps its low byte", "abc\0", 321, 10, 4, "AAA\0"),
    CASE("ch -1 stores 0xff", "abc\0", -1, 10, 4, "\xff\xff\xff\0"),
    CASE("ch INT_MIN stores NUL", "ab\0", INT_MIN, 10, 3, "\0\0\0"),
    CASE("high-bit characters are not terminators", "\x80\xff\x01\0", 'x', 10, 4, "xxx\0"),
    CASE("SIZE_MAX never bounds", "abcdef\0", 'x', SIZE_MAX, 7, "xxxxxx\0"),
    CASE("SIZE_MAX - 1 never bounds", "abcdef\0", 'x', SIZE_MAX - 1, 7, "xxxxxx\0"),
    CASE("unterminated buffer of its size", "abcd", 'x', 4, 4, "xxx\0"),
    CASE("unterminated buffer of one byte", "a", 'x', 1, 1, "\0"),
    CASE("stops at the first NUL", "ab\0cd\0", 'x', 10, 3, "xx\0cd\0"),
};

const size_t velkor_case_count = sizeof velkor_cases / sizeof velkor_cases[0];

/* Gives len + 1, the bytes from str[0] through the new terminator, so the result is at least 1.
   With n 6 and size 4, room is 3 and the result 4. */
size_t velkor_touched(const struct velkor_call *call)
{
    /* Sizes 0 and 1 share a branch because 0 - 1 would wrap to SIZE_MAX and leave the string
       unbounded. */
    const size_t room = call->size <= 1 ? 0 : call->size - 1;
    return (call->n < room ? call->n : room) + 1;
}

/* The fills the sweeps take: a letter and NUL, then the bytes at the
 * edges of the signed and unsigned ranges, then ints whose low byte is
 * what is stored. A sweep takes the first fill_count of them. */
static const int fills[] = {'x', 0, 0x7f, 0x80, 0xff, -1, 321, INT_MIN, INT_MAX};
/* LETTER_AND_NUL counts from the front of fills, so 'x' and 0 have to stay its first two entries. */
enum { ALL_FILLS = sizeof fills / sizeof fills[0], LETTER_AND_NUL = 2 };

static const size_t around_pages[] = {1000, 4095, 4096, 4099};
static const size_t long_enough[] = {100, 4000};
/* Around the widths of the blocks, and many blocks. */
static const size_t around_blocks[] = {127, 128, 1031};

/* offsets, max_length, long lengths, fills, spare */
const struct velkor_sweep velkor_full_sweep = {64, 150, around_pages, 4, fills, ALL_FILLS, 39};
/* One offset means offset 0 only: callers of this sweep choose where str lies themselves. Its 14
   slots over lengths 0 to 300 and two fills make 8426 calls, once the slot that does not apply to
   n 0 is dropped. */
const struct velkor_sweep velkor_edge_sweep = {1, 300, NULL, 0, fills, LETTER_AND_NUL, 3};
/* The extra 1 makes the last offset exactly two words, since offsets counts from 0. */
const struct velkor_sweep velkor_fenced_sweep = {2 * sizeof(void *) + 1, VELKOR_FENCED_MAX_LENGTH, NULL, 0,
                                                 fills, LETTER_AND_NUL, 3 * sizeof(void *)};
/* The stack test lays these strings out in a fixed array of 4200 bytes. The longest needs 7 + 4000
   + 1 = 4008, so a longer entry in long_enough must still fit there. */
const struct velkor_sweep velkor_stack_sweep = {8, 40, long_enough, 2, fills, 1, 8};
const struct velkor_sweep velkor_small_sweep = {8, 300, NULL, 0, fills, ALL_FILLS, 2};
const struct velkor_sweep velkor_small_edge_sweep = {1, 300, NULL, 0, fills, LETTER_AND_NUL, 2};
const struct velkor_sweep velkor_trace_sweep = {16, 64, around_blocks, 3, fills, LETTER_AND_NUL, 0};

/* The sizes of a sweep's slots for a string of n characters, in order;
 * spare room fills the slots between the exact fit and the unbounded
 * sizes. Returns 0 for a slot that does not apply (no cut two short of an
 * empty string). */
enum { FIXED_BEFORE_SPARE = 8, FIXED_AFTER_SPARE = 3 };

/* Short strings meet the same size in several slots: n 3 gives 0, 1, 2, 3, 1, 2, 3, 4 for the
   first eight. The repeats are harmless and keep the slot count independent of n. */
static int slot_call(const struct velkor_sweep *sweep, size_t n, size_t slot,
                     struct velkor_call *call)
{
    call->n = n;
    call->terminated = 1;
    switch (slot) {
    case 0: call->size = 0; return 1;
    case 1: call->size = 1; return 1;
    case 2: call->size = 2; return 1;
    case 3: call->size = 3; return 1;
    case 4: call->size = n >> 1; return 1;
    /* For n 0 the subtraction wraps to SIZE_MAX, but the returned 0 makes velkor_sweep_next pass
       over this call. */
    case 5: call->size = n - 1; return n > 0;
    case 6: call->size = n; return 1;
    case 7: call->size = n + 1; return 1;
    default: break;
    }
    /* From here slots are counted relative to the group they fall in. With spare 3, slots 8 to 10
       give sizes n + 2 to n + 4, slots 11 and 12 give SIZE_MAX and SIZE_MAX - 1, and slot 13 is
       the unterminated buffer. */
    slot -= FIXED_BEFORE_SPARE;
    if (slot < sweep->spare) {
        call->size = n + 2 + slot;
        return 1;
    }
    slot -= sweep->spare;
    if (slot < 2) {
        call->size = SIZE_MAX - slot;
        return 1;
    }
    /* No NUL is laid down for this call, so size alone must stop it: n + 1 bytes of buffer, of
       which the last becomes the terminator. */
    call->terminated = 0;
    call->size = n + 1;
    return 1;
}

/* The whole position lives in at, which starts zeroed, so the sweeps stay constant and can be
   walked repeatedly. Returns 1 with call filled in, or 0 at the end, and keeps returning 0 after
   that. */
int velkor_sweep_next(const struct velkor_sweep *sweep, struct velkor_sweep_at *at,
                      struct velkor_call *call)
{
    /* A size added to the switch in slot_call must also be counted in the FIXED_ constants, or the
       last slots are never reached. */
    const size_t slots = FIXED_BEFORE_SPARE + sweep->spare + FIXED_AFTER_SPARE;
    const size_t lengths = sweep->max_length + 1 + sweep->long_length_count;
    for (;;) {
        size_t n;
        int applies;
        /* Tested before fills is indexed, because the final carry leaves fill one past the last
           entry in use. */
        if (at->fill == sweep->fill_count)
            return 0;
        /* Lengths past max_length index the list of long ones: with max_length 150, position 151
           reads long_lengths[0]. A sweep with a NULL list has a count of 0 and never gets here. */
        n = at->length <= sweep->max_length ? at->length
                                            : sweep->long_lengths[at->length - sweep->max_length - 1];
        applies = slot_call(sweep, n, at->slot, call);
        call->offset = at->offset;
        call->ch = sweep->fills[at->fill];
        /* On like an odometer: slot, length, offset, fill. */
        if (++at->slot == slots) {
            at->slot = 0;
            if (++at->length == lengths) {
                at->length = 0;
                if (++at->offset == sweep->offsets) {
                    at->offset = 0;
                    ++at->fill;
                }
            }
        }
        /* The position has already moved on, so a slot that does not apply simply leads to the
           next one. */
        if (applies)
            return 1;
    }
}

/* The sentinels repeat 1 + (i * 37) % 255, every byte value but 0 once in
 * each 255: copied a run at a time, with the one byte that would be the
 * fill replaced. */
enum { SENTINEL_RUN = 255 };
static unsigned char sentinels[SENTINEL_RUN];
/* The inverse of sentinels: where in a run each value stands. No sentinel is 0, so entry 0 means
   nothing and must not be used. */
static unsigned char sentinel_index[256];

/* Fills the window with bytes that are neither NUL nor the fill, so a stray store of either one
   shows up as a change and the string cannot end before str[n]. */
void velkor_lay_out(unsigned char *window, size_t bytes, size_t origin,
                    const struct velkor_call *call)
{
    const unsigned char fill = (unsigned char)call->ch;
    /* The replacement must itself differ from the fill, hence the second choice when the fill is
       0x5a. */
    const unsigned char other = fill == 0x5a ? 0xa5 : 0x5a;
    size_t at;
    /* The first sentinel is 1 once the tables are built, so 0 here means they are still empty. */
    if (sentinels[0] == 0) {
        size_t i;
        for (i = 0; i < SENTINEL_RUN; ++i) {
            sentinels[i] = (unsigned char)(1 + (i * 37) % 255);
            sentinel_index[sentinels[i]] = (unsigned char)i;
        }
    }
    for (at = 0; at < bytes; at += SENTINEL_RUN) {
        const size_t run = bytes - at < SENTINEL_RUN ? bytes - at : SENTINEL_RUN;
        memcpy(window + at, sentinels, run);
        /* The last run may be short, and the fill's place may lie beyond it. 'x' stands at 17 in a
           run, so a window of 300 bytes has it replaced at 17 and 272, while one of 10 bytes needs
           no replacement. */
        if (fill != 0 && sentinel_index[fill] < run)
            window[at + sentinel_index[fill]] = other;
    }
    /* A cut string's own terminator may lie past the window: n 6 with size 4 in a block of 4 bytes
       has none to store. */
    if (call->terminated && origin + call->n < bytes)
        window[origin + call->n] = 0;
}

/* The copy is taken before anything is filled, so bytes outside the model's reach are expected to
   keep their sentinels. Returns the result the call should give. */
size_t velkor_prepare(unsigned char *window, unsigned char *expected, size_t bytes,
                      size_t origin, const struct velkor_call *call)
{
    velkor_lay_out(window, bytes, origin, call);
    memcpy(expected, window, bytes);
    return velkor_model((char *)expected + origin, call->ch, call->size);
}

/* The outcome is filled in on success too. first_wrong equal to bytes means that no byte differs,
   which velkor_describe relies on. */
int velkor_judge(const unsigned char *window, const unsigned char *expected, size_t bytes,
                 size_t result, size_t want, struct velkor_outcome *outcome)
{
    size_t i = bytes;
    if (memcmp(window, expected, bytes) != 0) {
        /* Needs no bound: memcmp has just found a difference, so the loop stops inside the window. */
        for (i = 0; window[i] == expected[i]; ++i)
            ;
    }
    outcome->result = result;
    outcome->expected = want;
    outcome->first_wrong = i;
    return result == want && i == bytes;
}

/* The window must hold origin plus velkor_touched bytes; the exact-size heap test passes just that
   many, with origin 0. */
int velkor_check_call(velkor_fill_under_test *fill, unsigned char *window,
                      unsigned char *expected, size_t bytes, size_t origin,
                      const struct velkor_call *call, struct velkor_outcome *outcome)
{
    const size_t want = velkor_prepare(window, expected, bytes, origin, call);
    const size_t got = fill((char *)window + origin, call->ch, call->size);
    return velkor_judge(window, expected, bytes, got, want, outcome);
}

/* Unlike velkor_check_call, this takes the expected bytes and result from the table, so it does
   not depend on the model. */
int velkor_check_case(velkor_fill_under_test *fill, unsigned char *window,
                      unsigned char *expected, size_t bytes, size_t origin,
                      const struct velkor_case *c, struct velkor_outcome *outcome)
{
    /* Sentinels all round: the call of an empty, unterminated string. */
    const struct velkor_call around = {0, 0, 0, 0, 0};
    size_t got, i;
    velkor_lay_out(window, bytes, origin, &around);
    for (i = 0; i < bytes; ++i)
        expected[i] = window[i];
    /* Copied by count, since a row's bytes may hold several NULs. */
    for (i = 0; i < c->bytes; ++i) {
        window[origin + i] = (unsigned char)c->buffer[i];
        expected[origin + i] = (unsigned char)c->after[i];
    }
    got = fill((char *)window + origin, c->ch, c->size);
    return velkor_judge(window, expected, bytes, got, c->result, outcome);
}

/* Text built without the C library's formatting, which bare metal lacks. */
struct text {
    char *at;
    /* Bytes left in the buffer, including the one for the terminator. */
    size_t left;
};

/* Cuts what does not fit and terminates after each piece; the next piece overwrites that NUL.
   Needs left to be at least 1 on entry: with 4 left, "abcde" becomes "abc". */
static void put(struct text *t, const char *s)
{
    for (; *s != '\0' && t->left > 1; ++s, --t->left)
        *t->at++ = *s;
    *t->at = '\0';
}

static void put_number(struct text *t, size_t v, int negative)
{
    char digits[24];
    char *p = digits + sizeof digits - 1;
    *p = '\0';
    /* Digits come out lowest first, so they are written backwards from the end. Testing after the
       first digit prints 0 as "0". */
    do {
        *--p = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        *--p = '-';
    put(t, p);
}

static void put_signed(struct text *t, long v)
{
    /* Negating as size_t avoids signed overflow for the lowest long; INT_MIN, one of the fills,
       comes out as its magnitude behind a minus sign. */
    put_number(t, v < 0 ? (size_t)0 - (size_t)v : (size_t)v, v < 0);
}

static void put_bytes(struct text *t, const char *label, const unsigned char *bytes, size_t from,
                      size_t to, size_t marked)
{
    static const char hex[] = "0123456789abcdef";
    size_t i;
    put(t, label);
    for (i = from; i < to; ++i) {
        /* Exactly enough for a marked byte: space, bracket, two digits, bracket and NUL. */
        char byte[6];
        char *p = byte;
        *p++ = ' ';
        if (i == marked)
            *p++ = '[';
        *p++ = hex[bytes[i] >> 4];
        *p++ = hex[bytes[i] & 15];
        if (i == marked)
            *p++ = ']';
        *p = '\0';
        put(t, byte);
    }
    put(t, "\n");
}

/* call may be NULL, as for the documented cases, and its arguments are then left out.
   outcome->expected must be at least 1, or len wraps. */
void velkor_describe(char *text, size_t text_size, const struct velkor_call *call,
                     const unsigned char *window, const unsigned char *expected,
                     size_t bytes, size_t origin, const struct velkor_outcome *outcome)
{
    struct text t;
    const size_t len = outcome->expected - 1;
    t.at = text;
    t.left = text_size;
    if (call != NULL) {
        put(&t, "n ");
        put_number(&t, call->n, 0);
        put(&t, call->terminated ? "" : " (unterminated)");
        put(&t, ", size ");
        put_number(&t, call->size, 0);
        put(&t, ", ch ");
        put_signed(&t, call->ch);
        put(&t, ", ");
    }
    put(&t, "str ");
    put_number(&t, (size_t)((uintptr_t)(window + origin) % sizeof(void *)), 0);
    put(&t, " bytes past a word boundary, len ");
    put_number(&t, len, 0);
    put(&t, ": result ");
    put_number(&t, outcome->result, 0);
    put(&t, ", expected ");
    put_number(&t, outcome->expected, 0);
    put(&t, "\n");
    /* When only the result is wrong, there is no differing byte to show. */
    if (outcome->first_wrong < bytes) {
        const size_t first = outcome->first_wrong;
        const long pos = (long)first - (long)origin;
        /* Up to eight bytes on either side, clamped to the window: first 70 with origin 64 is
           str[6] and shows offsets 62 to 78, while first 3 starts at 0. */
        const size_t from = first >= 8 ? first - 8 : 0;
        const size_t to = first + 9 < bytes ? first + 9 : bytes;
        put(&t, "first difference at str[");
        put_signed(&t, pos);
        put(&t, pos < 0 ? "] (before str)\n" : (size_t)pos <= len ? "] (inside 0..len)\n"
                                                                   : "] (after len)\n");
        put_bytes(&t, "expected", expected, from, to, first);
        put_bytes(&t, "actual  ", window, from, to, first);
    }
}
