/* SPDX-License-Identifier: MIT */
/* Cortex-M on qemu-system-arm: output and exit over semihosting; the
 * arena is the last bytes of RAM (the linker script puts it there), so a
 * read past it faults; where the CPU has an MPU (Cortex-M4), the bytes
 * after it are made inaccessible as well, and unaligned accesses in the
 * call under test trap. A fault fails the run. */
#include "machine.h"

unsigned char velkor_arena[VELKOR_ARENA] __attribute__((section(".arena"), aligned(VELKOR_ARENA)));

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

void machine_print(const char *text) { semihost(SYS_WRITE0, text); }

void machine_finish(int passed)
{
    semihost(SYS_EXIT, (const void *)(uintptr_t)(passed ? EXIT_PASSED : EXIT_FAILED));
    for (;;)
        ;
}

#define REG(address) (*(volatile uint32_t *)(address))
#define CCR_UNALIGN_TRP (1u << 3)
static int traps_unaligned;

/* Unaligned accesses trap while the fill runs: they are its fault
 * alone, as the checks' own copies, which the C library makes a word at
 * a time at any address, are not. */
size_t machine_call(velkor_fill_under_test *fill, char *str, int ch, size_t size)
{
    size_t stored;
    if (traps_unaligned) {
        REG(0xE000ED14) |= CCR_UNALIGN_TRP;
        __asm__ volatile("dsb\n\tisb" ::: "memory");
    }
    stored = fill(str, ch, size);
    if (traps_unaligned) {
        __asm__ volatile("" ::: "memory");
        REG(0xE000ED14) &= ~CCR_UNALIGN_TRP;
        __asm__ volatile("dsb\n\tisb" ::: "memory");
    }
    return stored;
}

const char *machine_start(void)
{
#if defined(__ARM_ARCH_7EM__) || defined(__ARM_ARCH_7M__)
    if ((REG(0xE000ED90) >> 8 & 0xff) != 0) { /* MPU_TYPE.DREGION */
        REG(0xE000ED98) = 0;                                              /* MPU_RNR: region 0 */
        REG(0xE000ED9C) = (uint32_t)(uintptr_t)(velkor_arena + VELKOR_ARENA); /* MPU_RBAR */
        /* MPU_RASR: no access, never execute, 32 bytes (SIZE 4), enabled. */
        REG(0xE000EDA0) = 1u << 28 | 0u << 24 | 4u << 1 | 1u;
        REG(0xE000ED94) = 1u << 2 | 1u; /* MPU_CTRL: default map behind, on */
        __asm__ volatile("dsb\n\tisb" ::: "memory");
        traps_unaligned = 1;
        return "the arena ends RAM, an MPU guard follows it, unaligned accesses in a call trap";
    }
#endif
    return "the arena ends RAM (no MPU)";
}

/* Startup: vector table, reset handler, and faults that fail the run. */
extern uint32_t __stack_top, __data_start, __data_end, __data_load, __bss_start, __bss_end;

int main(void);
void reset_handler(void);
void fault_handler(void);

void fault_handler(void)
{
    machine_print("FAULT: the call touched memory it must not (or stored a word unaligned)\n");
    machine_print("bare-metal suite FAILED\n");
    machine_finish(0);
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
