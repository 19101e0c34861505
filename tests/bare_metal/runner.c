/* SPDX-License-Identifier: MIT */
/* The suite for bare-metal Cortex-M, where GoogleTest cannot run: boots on
 * qemu-system-arm, checks velkor_strlset and each form of the table that
 * runs here on the documented cases and a sweep over offsets, lengths,
 * sizes and fills against a model of the contract, and reports over
 * semihosting. The strings end at most at the last byte of RAM, so a
 * read past them faults; where the CPU has an MPU (Cortex-M4), the bytes
 * after that are made inaccessible as well, and unaligned accesses in the
 * call under test trap.
 * A fault fails the run. */
#include <stddef.h>
#include <stdint.h>

#include <velkor.h>
#include <form_table.h>

#include "contract.h"

/* Semihosting: the debugger (qemu) prints and exits for the program. */
enum { SYS_WRITE0 = 0x04, SYS_EXIT = 0x18 };
enum { EXIT_PASSED = 0x20026, EXIT_FAILED = 0x20023 };

static int semihost(int op, const void *arg)
{
    register int r0 __asm__("r0") = op;
    register const void *r1 __asm__("r1") = arg;
    __asm__ volatile("bkpt 0xab" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

static void print(const char *s) { semihost(SYS_WRITE0, s); }

static void __attribute__((noreturn)) finish(int passed)
{
    print(passed ? "bare-metal suite passed\n" : "bare-metal suite FAILED\n");
    semihost(SYS_EXIT, (const void *)(uintptr_t)(passed ? EXIT_PASSED : EXIT_FAILED));
    for (;;)
        ;
}

/* The test memory, the last ARENA bytes of RAM (the linker script puts
 * it there): strings end at most at its last byte. */
#define ARENA 256
static unsigned char arena[ARENA] __attribute__((section(".arena"), aligned(ARENA)));
static unsigned char expected[ARENA];
static unsigned failures;
static const char *form;
static velkor_fill_under_test *fill_checked;

#define REG(address) (*(volatile uint32_t *)(address))
#define CCR_UNALIGN_TRP (1u << 3)
static int traps_unaligned;

/* The fill under test, with unaligned accesses trapping while it runs:
 * they are its fault alone, as the checks' own copies, which the C
 * library makes a word at a time at any address, are not. */
static size_t under_test(char *str, int ch, size_t size)
{
    size_t stored;
    if (traps_unaligned) {
        REG(0xE000ED14) |= CCR_UNALIGN_TRP;
        __asm__ volatile("dsb\n\tisb" ::: "memory");
    }
    stored = fill_checked(str, ch, size);
    if (traps_unaligned) {
        __asm__ volatile("" ::: "memory");
        REG(0xE000ED14) &= ~CCR_UNALIGN_TRP;
        __asm__ volatile("dsb\n\tisb" ::: "memory");
    }
    return stored;
}

static void fail(const char *name, const struct velkor_call *call, size_t origin,
                 const struct velkor_outcome *outcome)
{
    if (failures++ < 10) {
        char text[VELKOR_DESCRIPTION_BYTES];
        velkor_describe(text, sizeof text, call, arena, expected, ARENA, origin, outcome);
        print("FAIL ");
        print(form);
        print(": ");
        print(name != 0 ? name : "");
        print(name != 0 ? ": " : "");
        print(text);
    }
}

static void check(const struct velkor_call *call, size_t origin)
{
    struct velkor_outcome outcome;
    if (!velkor_check_call(under_test, arena, expected, ARENA, origin, call, &outcome))
        fail(0, call, origin, &outcome);
}

/* Each documented case in the middle of the arena, and with its buffer's
 * last byte on the arena's last. */
static void documented_cases(void)
{
    size_t c, o;
    for (c = 0; c < velkor_case_count; ++c) {
        const struct velkor_case *t = &velkor_cases[c];
        const size_t origins[2] = {64, ARENA - t->bytes};
        for (o = 0; o < 2; ++o) {
            struct velkor_outcome outcome;
            if (!velkor_check_case(under_test, arena, expected, ARENA, origins[o], t, &outcome))
                fail(t->name, 0, origins[o], &outcome);
        }
    }
}

/* Offsets 0 to 7 past an aligned boundary, lengths up to 70. */
static void sweep(void)
{
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    while (velkor_sweep_next(&velkor_small_sweep, &at, &call))
        check(&call, 64 + call.offset);
}

/* Strings whose last touchable byte is the arena's last: a terminator
 * there with room for it, or a cut there; filled with 'x' and with NULs. */
static void at_the_guard(void)
{
    struct velkor_sweep_at at = {0, 0, 0, 0};
    struct velkor_call call;
    while (velkor_sweep_next(&velkor_small_edge_sweep, &at, &call))
        check(&call, ARENA - velkor_touched(&call));
}

static void suite(const char *name, velkor_fill_under_test *fill)
{
    form = name;
    fill_checked = fill;
    documented_cases();
    sweep();
    at_the_guard();
    print(form);
    print(": checked\n");
}

static int protect_guard(void)
{
#if defined(__ARM_ARCH_7EM__) || defined(__ARM_ARCH_7M__)
    if ((REG(0xE000ED90) >> 8 & 0xff) == 0) /* MPU_TYPE.DREGION */
        return 0;
    REG(0xE000ED98) = 0;                                 /* MPU_RNR: region 0 */
    REG(0xE000ED9C) = (uint32_t)(uintptr_t)(arena + ARENA); /* MPU_RBAR */
    /* MPU_RASR: no access, never execute, 32 bytes (SIZE 4), enabled. */
    REG(0xE000EDA0) = 1u << 28 | 0u << 24 | 4u << 1 | 1u;
    REG(0xE000ED94) = 1u << 2 | 1u; /* MPU_CTRL: default map behind, on */
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    traps_unaligned = 1;
    return 1;
#else
    return 0;
#endif
}

int main(void)
{
    size_t i;
    if (protect_guard())
        print("the arena ends RAM, an MPU guard follows it, unaligned accesses in a call trap\n");
    else
        print("the arena ends RAM (no MPU)\n");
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
    finish(failures == 0);
}

/* Startup: vector table, reset handler, and faults that fail the run. */
extern uint32_t __stack_top, __data_start, __data_end, __data_load, __bss_start, __bss_end;

void reset_handler(void);
void fault_handler(void);

void fault_handler(void)
{
    print("FAULT: the call touched memory it must not (or stored a word unaligned)\n");
    finish(0);
}

void reset_handler(void)
{
    const uint32_t *from = &__data_load;
    for (uint32_t *to = &__data_start; to < &__data_end;)
        *to++ = *from++;
    for (uint32_t *p = &__bss_start; p < &__bss_end;)
        *p++ = 0;
    main();
}

__attribute__((section(".vectors"), used)) static void (*const vectors[16])(void) = {
    (void (*)(void))&__stack_top, reset_handler, fault_handler, fault_handler,
    fault_handler, fault_handler, fault_handler,
};
