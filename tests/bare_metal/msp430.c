/* SPDX-License-Identifier: MIT */
/* MSP430 under mspdebug's simulator: output through its console device,
 * a byte written to address 0xFF; the run stops at a breakpoint on
 * velkor_halt. The simulator loads every section in place, so start-up
 * only sets the stack and clears .bss. Nothing guards memory, so a stray
 * store shows only in the sentinels round each call. Debian has no
 * MSP430 C library nor libgcc: this file brings the C library's memcpy
 * and memcmp (c_library.c) and the multiply and divide helpers the
 * checks' own code calls. */
#include "machine.h"
#include "soft_arithmetic.h"

typedef char sixteen_bits[VELKOR_SIXTEEN_BITS ? 1 : -1];

unsigned char velkor_arena[VELKOR_ARENA] __attribute__((aligned(8)));

#define CONSOLE (*(volatile unsigned char *)0xFF)

const char *machine_start(void)
{
    return "the arena is in RAM, among sentinels (the simulator guards no memory)";
}

size_t machine_call(velkor_fill_under_test *fill, char *str, int ch, size_t size)
{
    return fill(str, ch, size);
}

void machine_print(const char *text)
{
    for (; *text != '\0'; ++text)
        CONSOLE = (unsigned char)*text;
}

void velkor_halt(void) __attribute__((noinline, noreturn));
void velkor_halt(void)
{
    for (;;)
        __asm__ volatile("");
}

void machine_finish(int passed)
{
    (void)passed;
    velkor_halt();
}

/* The MSP430 EABI's helpers, of 16-bit words. */
unsigned __mspabi_mpyi(unsigned a, unsigned b);
unsigned __mspabi_divu(unsigned a, unsigned b);
unsigned __mspabi_remu(unsigned a, unsigned b);

unsigned __mspabi_mpyi(unsigned a, unsigned b)
{
    return (unsigned)soft_multiply(a, b);
}

unsigned __mspabi_divu(unsigned a, unsigned b)
{
    uint32_t remainder;
    return (unsigned)soft_divide(a, b, 0x8000, &remainder);
}

unsigned __mspabi_remu(unsigned a, unsigned b)
{
    uint32_t remainder;
    soft_divide(a, b, 0x8000, &remainder);
    return (unsigned)remainder;
}

extern unsigned char __bss_start[], __bss_end[], __stack_top[];
int main(void);

void velkor_start(void) __attribute__((naked, used, section(".text.start")));
void velkor_start(void)
{
    __asm__ volatile("mov #__stack_top, r1\n\t"
                     "call #velkor_start_c");
}

void velkor_start_c(void) __attribute__((used, noreturn));
void velkor_start_c(void)
{
    unsigned char *p;
    for (p = __bss_start; p < __bss_end; ++p)
        *p = 0;
    main();
    velkor_halt();
}

__attribute__((section(".reset"), used)) static void (*const reset_vector)(void) = velkor_start;
