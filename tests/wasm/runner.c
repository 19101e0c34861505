/* SPDX-License-Identifier: MIT */
/* The suite for WebAssembly, where GoogleTest cannot run (no threads,
 * guard pages or C++ library): checks velkor_strlset and each form of the
 * table that runs here on the documented cases and sweeps against a model
 * of the contract, under Node. The calls' memory is the last bytes of
 * linear memory, in a page grown for them, so that strings end at its
 * last byte and any access past that traps, which fails the run.
 * One source, built three ways: a WASI command, an Emscripten program,
 * and with VELKOR_WASM_BARE a module without a C library, which prints
 * through the one function it imports and is started by its export run(). */
#include <stddef.h>
#include <stdint.h>

#include <velkor.h>
#include <form_table.h>

#include "contract.h"

#if defined(VELKOR_WASM_BARE)
__attribute__((import_module("velkor"), import_name("print"))) void print(const char *text);
#else
#include <unistd.h>

static void print(const char *text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    if (write(1, text, n) != (ssize_t)n)
        _exit(3);
}
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>
#endif

enum { PAGE = 65536, ARENA = 8192, PAD = 64 };
/* The last ARENA bytes of memory, and the model's copy. */
static unsigned char *arena;
static unsigned char expected[ARENA];
static unsigned failures;
static unsigned long calls;
static const char *form;
static velkor_fill_under_test *fill_checked;

static size_t memory_end(void)
{
    return (size_t)__builtin_wasm_memory_size(0) * PAGE;
}

/* Grows memory by a page that nothing else owns: the C library's heap,
 * where there is one, takes its memory from the break below it, and
 * nothing here allocates. Emscripten grows it through its runtime, which
 * must see the memory's new buffer. */
static int claim_the_last_page(void)
{
#if defined(__EMSCRIPTEN__)
    if (!emscripten_resize_heap(memory_end() + PAGE))
        return 0;
#else
    if (__builtin_wasm_memory_grow(0, 1) == SIZE_MAX)
        return 0;
#endif
    arena = (unsigned char *)(uintptr_t)(memory_end() - ARENA);
    return 1;
}

static void print_number(unsigned long v)
{
    char digits[24];
    char *p = digits + sizeof digits - 1;
    *p = '\0';
    do {
        *--p = (char)('0' + v % 10);
        v /= 10;
    } while (v != 0);
    print(p);
}

static void fail(const char *name, const struct velkor_call *call, const unsigned char *window,
                 size_t bytes, size_t origin, const struct velkor_outcome *outcome)
{
    if (failures++ < 10) {
        char text[VELKOR_DESCRIPTION_BYTES];
        velkor_describe(text, sizeof text, call, window, expected, bytes, origin, outcome);
        print("FAIL ");
        print(form);
        print(": ");
        print(name != 0 ? name : "");
        print(name != 0 ? ": " : "");
        print(text);
    }
}

static void check(const struct velkor_call *call, unsigned char *window, size_t bytes, size_t origin)
{
    struct velkor_outcome outcome;
    ++calls;
    if (!velkor_check_call(fill_checked, window, expected, bytes, origin, call, &outcome))
        fail(0, call, window, bytes, origin, &outcome);
}

/* Each documented case in the middle of the arena, and with its buffer's
 * last byte on the memory's last. */
static void documented_cases(void)
{
    size_t c, o;
    for (c = 0; c < velkor_case_count; ++c) {
        const struct velkor_case *t = &velkor_cases[c];
        const size_t origins[2] = {PAD, ARENA - t->bytes};
        for (o = 0; o < 2; ++o) {
            struct velkor_outcome outcome;
            ++calls;
            if (!velkor_check_case(fill_checked, arena, expected, ARENA, origins[o], t, &outcome))
                fail(t->name, 0, arena, ARENA, origins[o], &outcome);
        }
    }
}

/* The unit tests' sweep, its fills, sizes and long lengths, at every
 * offset within an 8-byte word and every length up to 300. */
static void sweep(void)
{
    struct velkor_sweep wasm_sweep = velkor_full_sweep;
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    wasm_sweep.offsets = 8;
    wasm_sweep.max_length = 300;
    while (velkor_sweep_next(&wasm_sweep, &at, &call))
        check(&call, arena, PAD + wasm_sweep.offsets + call.n + 1 + PAD, PAD + call.offset);
}

/* Strings whose last touchable byte is the memory's last: a terminator
 * there with room for it, or a cut there; filled with 'x' and with NULs. */
static void at_the_end_of_memory(void)
{
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    while (velkor_sweep_next(&velkor_edge_sweep, &at, &call))
        check(&call, arena, ARENA, ARENA - velkor_touched(&call));
}

static void suite(const char *name, velkor_fill_under_test *fill)
{
    form = name;
    fill_checked = fill;
    calls = 0;
    documented_cases();
    sweep();
    at_the_end_of_memory();
    print(form);
    print(": ");
    print_number(calls);
    print(" calls checked\n");
}

#if defined(VELKOR_WASM_BARE)
__attribute__((export_name("run")))
#endif
int run(void);

int run(void)
{
    size_t i;
    if (!claim_the_last_page()) {
        print("cannot grow memory by a page for the strings\n");
        return 1;
    }
    suite("shipped", velkor_strlset);
    for (i = 0; i < velkor_form_count; ++i) {
        if (velkor_forms[i].fill != 0) {
            suite(velkor_forms[i].name, velkor_forms[i].fill);
        } else {
            print(velkor_forms[i].name);
            print(": does not run here: ");
            print(velkor_forms[i].not_here);
            print("\n");
        }
    }
    /* Had memory grown since, the strings would not have ended it. */
    if (memory_end() != (size_t)(uintptr_t)(arena + ARENA)) {
        print("FAIL: memory grew during the run, so the strings did not end it\n");
        ++failures;
    }
    print(failures == 0 ? "wasm suite passed\n" : "wasm suite FAILED\n");
    return failures == 0 ? 0 : 1;
}

#if !defined(VELKOR_WASM_BARE)
int main(void)
{
    return run();
}
#endif
