/* SPDX-License-Identifier: MIT */
/* The suite for bare-metal Cortex-M, where GoogleTest cannot run: boots on
 * qemu-system-arm, checks the documented cases and a sweep over offsets,
 * lengths, sizes and fills against a model of the contract, and reports
 * over semihosting. The strings end at most at the last byte of RAM, so a
 * read past them faults; where the CPU has an MPU (Cortex-M4), the bytes
 * after that are made inaccessible as well, and unaligned accesses trap.
 * A fault fails the run. */
#include <stddef.h>
#include <stdint.h>

#include <velkor.h>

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

static void print_number(size_t v)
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

static void fail(const char *what, size_t n, size_t size, int ch, size_t offset)
{
    if (failures++ < 10) {
        print("FAIL ");
        print(what);
        print(": n ");
        print_number(n);
        print(", size ");
        print_number(size);
        print(", ch ");
        print_number((size_t)(unsigned)ch);
        print(", offset ");
        print_number(offset);
        print("\n");
    }
}

/* The contract: len = 0 when size <= 1, else min(n, size - 1); bytes
 * 0..len-1 become (unsigned char)ch, byte len becomes NUL, nothing else
 * changes, and the result is len + 1. */
static size_t model(unsigned char *buf, size_t n, int ch, size_t size)
{
    size_t len = size <= 1 ? 0 : (n < size - 1 ? n : size - 1);
    for (size_t i = 0; i < len; ++i)
        buf[i] = (unsigned char)ch;
    buf[len] = 0;
    return len + 1;
}

/* Lays out a string of n characters at `offset` (terminated unless it runs
 * to the arena's end), calls the function and compares the whole arena. */
static void check(size_t offset, size_t n, int ch, size_t size)
{
    for (size_t i = 0; i < ARENA; ++i) {
        unsigned char v = (unsigned char)(1 + (i * 37) % 255);
        arena[i] = v == (unsigned char)ch ? (unsigned char)(v ^ 0x5a) : v;
    }
    if (offset + n < ARENA)
        arena[offset + n] = 0;
    for (size_t i = 0; i < ARENA; ++i)
        expected[i] = arena[i];
    size_t want = model(expected + offset, n, ch, size);
    size_t got = velkor_strlset((char *)arena + offset, ch, size);
    if (got != want) {
        fail("result", n, size, ch, offset);
        return;
    }
    for (size_t i = 0; i < ARENA; ++i) {
        if (arena[i] != expected[i]) {
            fail(i < offset ? "byte before the string changed"
                 : i <= offset + want - 1 ? "byte inside 0..len wrong"
                                          : "byte after the terminator changed",
                 n, size, ch, offset);
            return;
        }
    }
}

static void documented_cases(void)
{
    /* An empty string, any size; size 0 and 1; an exact fit; a cut; a NUL
     * fill; ch outside 0..255; SIZE_MAX; an unterminated buffer. */
    static const size_t sizes[] = {0, 1, 4, 10, SIZE_MAX};
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i)
        check(64, 0, 'x', sizes[i]);
    check(64, 3, 'x', 0);
    check(64, 3, 'x', 1);
    check(64, 3, 'x', 10);
    check(64, 3, 'x', 4);
    check(64, 6, 'x', 4);
    check(64, 3, 0, 10);
    check(64, 3, 321, 10);
    check(64, 3, -1, 10);
    check(64, 6, 'x', SIZE_MAX);
    check(ARENA - 4, 4, 'x', 4);
}

static void sweep(void)
{
    static const int fills[] = {'x', 0, 0x7f, 0x80, 0xff, -1, 321};
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t n = 0; n <= 70; ++n) {
            size_t sizes[24];
            size_t count = 0;
            sizes[count++] = 0;
            sizes[count++] = 1;
            sizes[count++] = 2;
            sizes[count++] = n / 2;
            sizes[count++] = n;
            for (size_t spare = 1; spare <= 17; ++spare)
                sizes[count++] = n + spare;
            sizes[count++] = SIZE_MAX;
            sizes[count++] = SIZE_MAX - 1;
            for (size_t f = 0; f < sizeof fills / sizeof fills[0]; ++f)
                for (size_t s = 0; s < count; ++s)
                    check(64 + offset, n, fills[f], sizes[s]);
        }
    }
}

/* Strings whose last touchable byte is the arena's last: a terminator
 * there with an unbounded size, and an unterminated buffer cut there. */
static void at_the_guard(void)
{
    for (size_t n = 0; n < 200; ++n) {
        check(ARENA - 1 - n, n, 'x', SIZE_MAX);
        check(ARENA - 1 - n, n, 0, n + 1);
    }
}

#define REG(address) (*(volatile uint32_t *)(address))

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
    REG(0xE000ED14) |= 1u << 3;     /* CCR.UNALIGN_TRP */
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    return 1;
#else
    return 0;
#endif
}

int main(void)
{
    if (protect_guard())
        print("the arena ends RAM, an MPU guard follows it, unaligned accesses trap\n");
    else
        print("the arena ends RAM (no MPU)\n");
    documented_cases();
    sweep();
    at_the_guard();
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
