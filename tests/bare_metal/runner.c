/* SPDX-License-Identifier: MIT */
/* The suite for bare metal, where GoogleTest cannot run: checks
 * velkor_strlset and each form of the table that runs here on the
 * documented cases and a sweep over offsets, lengths, sizes and fills
 * against a model of the contract. What is the machine's own (output,
 * exit, memory, its guards) is in machine.h; this part is the same on
 * every machine. The run ends with one line, "bare-metal suite passed"
 * or "bare-metal suite FAILED". */
#include <stddef.h>
#include <stdint.h>

#include <velkor.h>
#include <form_table.h>

#include "contract.h"
#include "machine.h"

/* Sentinels before and after the bytes a call may touch. */
enum { MARGIN = 16 };

static unsigned char expected[VELKOR_ARENA];
static uint32_t calls, failures;
static const char *form;
static velkor_fill_under_test *fill_checked;

static size_t under_test(char *str, int ch, size_t size)
{
    return machine_call(fill_checked, str, ch, size);
}

/* A count in decimal, by subtraction: no divide, which some of these
 * CPUs lack and no C runtime brings. */
static void print_count(uint32_t count)
{
    static const uint32_t powers[] = {1000000000, 100000000, 10000000, 1000000, 100000,
                                      10000,      1000,      100,      10,      1};
    char digits[11];
    char *p = digits;
    size_t i;
    for (i = 0; i < sizeof powers / sizeof powers[0]; ++i) {
        char digit = '0';
        while (count >= powers[i]) {
            count -= powers[i];
            ++digit;
        }
        if (digit != '0' || p != digits || i + 1 == sizeof powers / sizeof powers[0])
            *p++ = digit;
    }
    *p = '\0';
    machine_print(digits);
}

static void fail(const char *name, const struct velkor_call *call, const unsigned char *window,
                 size_t bytes, size_t origin, const struct velkor_outcome *outcome)
{
    if (failures++ < 10) {
        char text[VELKOR_DESCRIPTION_BYTES];
        velkor_describe(text, sizeof text, call, window, expected, bytes, origin, outcome);
        machine_print("FAIL ");
        machine_print(form);
        machine_print(": ");
        machine_print(name != 0 ? name : "");
        machine_print(name != 0 ? ": " : "");
        machine_print(text);
    }
}

/* One call on the arena's bytes from start, its str at origin. */
static void check(const struct velkor_call *call, size_t start, size_t origin, size_t end)
{
    struct velkor_outcome outcome;
    unsigned char *window = velkor_arena + start;
    ++calls;
    if (!velkor_check_call(under_test, window, expected, end - start, origin - start, call, &outcome))
        fail(0, call, window, end - start, origin - start, &outcome);
}

/* Each documented case amid sentinels, and with its buffer's last byte
 * on the arena's last. */
static void documented_cases(void)
{
    size_t c, o;
    for (c = 0; c < velkor_case_count; ++c) {
        const struct velkor_case *t = &velkor_cases[c];
        const size_t origins[2] = {MARGIN, VELKOR_ARENA - t->bytes};
        for (o = 0; o < 2; ++o) {
            struct velkor_outcome outcome;
            ++calls;
            if (!velkor_check_case(under_test, velkor_arena, expected, VELKOR_ARENA, origins[o], t, &outcome))
                fail(t->name, 0, velkor_arena, VELKOR_ARENA, origins[o], &outcome);
        }
    }
}

/* The sizes beyond any string here, besides the sweep's SIZE_MAX and
 * SIZE_MAX - 1: the top bit's, where a size taken as signed turns
 * negative, and those that carry str + size past the top of the address
 * space to its first bytes, where a fill that compares pointers with
 * str + size would stop at once. */
static void wrapping_sizes(struct velkor_call call, size_t start, size_t origin, size_t end)
{
    const uintptr_t str = (uintptr_t)(velkor_arena + origin);
    const size_t sizes[4] = {SIZE_MAX / 2, SIZE_MAX / 2 + 1, (size_t)0 - str, (size_t)1 - str};
    size_t i;
    for (i = 0; i < 4; ++i) {
        call.size = sizes[i];
        if (i >= 2 && call.size <= UINTPTR_MAX - str) {
            machine_print("FAIL: the arena is too low in memory for a size to wrap\n");
            ++failures;
        }
        check(&call, start, origin, end);
    }
}

/* Every offset 0 to 7 past an aligned boundary, every length to 300,
 * every fill. */
static void sweep(void)
{
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    while (velkor_sweep_next(&velkor_small_sweep, &at, &call)) {
        const size_t origin = MARGIN + call.offset;
        const size_t end = origin + call.n + 1 + MARGIN;
        check(&call, 0, origin, end);
        if (call.size == SIZE_MAX && call.terminated)
            wrapping_sizes(call, 0, origin, end);
    }
}

/* Strings whose last touchable byte is the arena's last: a terminator
 * there with room for it, or a cut there; filled with 'x' and with NULs. */
static void at_the_end(void)
{
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    while (velkor_sweep_next(&velkor_small_edge_sweep, &at, &call)) {
        const size_t origin = VELKOR_ARENA - velkor_touched(&call);
        check(&call, origin - MARGIN, origin, VELKOR_ARENA);
    }
}

static void suite(const char *name, velkor_fill_under_test *fill)
{
    const uint32_t before = calls;
    form = name;
    fill_checked = fill;
    documented_cases();
    sweep();
    at_the_end();
    machine_print(form);
    machine_print(": checked, ");
    print_count(calls - before);
    machine_print(" calls\n");
}

/* The widths every size and fill of the sweep is read against: on the
 * 16-bit machines ch 321 stores 65, -1 stores 255, SIZE_MAX is 65,535
 * and an address wraps at 64 KiB. */
static void print_widths(void)
{
    uint32_t bits = 0;
    uintptr_t top;
    for (top = UINTPTR_MAX; top != 0; top >>= 1)
        ++bits;
    machine_print("int ");
    print_count(8 * sizeof(int));
    machine_print(" bits, size_t ");
    print_count(8 * sizeof(size_t));
    machine_print(" bits, SIZE_MAX ");
    print_count(SIZE_MAX);
    machine_print(", addresses wrap at 2^");
    print_count(bits);
    machine_print("\n");
}

int main(void)
{
    size_t i;
    machine_print(machine_start());
    machine_print("\n");
    print_widths();
    suite("shipped", velkor_strlset);
    for (i = 0; i < velkor_form_count; ++i) {
        if (velkor_forms[i].fill != 0) {
            suite(velkor_forms[i].name, velkor_forms[i].fill);
        } else {
            machine_print(velkor_forms[i].name);
            machine_print(": does not run here: ");
            machine_print(velkor_forms[i].not_here);
            machine_print("\n");
        }
    }
    machine_print(failures == 0 ? "bare-metal suite passed\n" : "bare-metal suite FAILED\n");
    machine_finish(failures == 0);
}
