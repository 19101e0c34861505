/* SPDX-License-Identifier: MIT */
/* 32-bit RISC-V on qemu-system-riscv32 -machine virt -bios none: output
 * on the 16550 UART at 0x10000000, exit through the test device at
 * 0x100000, which gives qemu's own exit status. The arena is the last
 * bytes of RAM (riscv32.ld), so a read past it faults, and any trap fails
 * the run. The ELF loader puts .data in place, so start-up only sets the
 * stack and the trap handler and clears .bss. No C library or compiler
 * runtime is here: c_library.c brings memcpy and memcmp, and this file
 * the multiply and divide helpers the checks' own code calls on rv32i. */
#include "machine.h"
#include "soft_arithmetic.h"

unsigned char velkor_arena[VELKOR_ARENA] __attribute__((section(".arena"), aligned(VELKOR_ARENA)));

#define UART (*(volatile unsigned char *)0x10000000)
#define TEST_DEVICE (*(volatile uint32_t *)0x100000)
enum { TEST_PASSED = 0x5555, TEST_FAILED = 0x3333 };

const char *machine_start(void)
{
    return "the arena ends RAM, so a read past it faults";
}

size_t machine_call(velkor_fill_under_test *fill, char *str, int ch, size_t size)
{
    return fill(str, ch, size);
}

void machine_print(const char *text)
{
    for (; *text != '\0'; ++text)
        UART = (unsigned char)*text;
}

void machine_finish(int passed)
{
    /* A failure exits with status 1. */
    TEST_DEVICE = passed ? TEST_PASSED : 1u << 16 | TEST_FAILED;
    for (;;)
        ;
}

#if !defined(__riscv_mul)
/* rv32i has neither multiply nor divide: the helpers clang calls, by
 * shifts and subtraction. */
uint32_t __mulsi3(uint32_t a, uint32_t b);
uint32_t __udivsi3(uint32_t a, uint32_t b);
uint32_t __umodsi3(uint32_t a, uint32_t b);

uint32_t __mulsi3(uint32_t a, uint32_t b)
{
    return soft_multiply(a, b);
}

uint32_t __udivsi3(uint32_t a, uint32_t b)
{
    uint32_t remainder;
    return soft_divide(a, b, 0x80000000, &remainder);
}

uint32_t __umodsi3(uint32_t a, uint32_t b)
{
    uint32_t remainder;
    soft_divide(a, b, 0x80000000, &remainder);
    return remainder;
}
#endif

extern unsigned char __bss_start[], __bss_end[];
int main(void);
void velkor_trap(void);
void velkor_start_c(void);

__attribute__((aligned(4))) void velkor_trap(void)
{
    machine_print("FAULT: the call touched memory it must not\n");
    machine_print("bare-metal suite FAILED\n");
    machine_finish(0);
}

void velkor_start(void) __attribute__((naked, used, section(".text.start")));
void velkor_start(void)
{
    __asm__ volatile("la sp, __stack_top\n\t"
                     "la t0, velkor_trap\n\t"
                     "csrw mtvec, t0\n\t"
                     "call velkor_start_c");
}

void velkor_start_c(void)
{
    unsigned char *p;
    for (p = __bss_start; p < __bss_end; ++p)
        *p = 0;
    main();
    machine_finish(0);
}
