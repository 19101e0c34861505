/* SPDX-License-Identifier: MIT */
/* What each bare-metal machine gives the runner (runner.c): its output,
 * its exit, where the test memory is and what guards it. One file a
 * machine (cortex_m.c, avr.c, msp430.c, riscv32.c) defines these and
 * starts the program. */
#ifndef VELKOR_BARE_METAL_MACHINE_H
#define VELKOR_BARE_METAL_MACHINE_H

#include <stddef.h>
#include <stdint.h>

#include "contract.h"

/* The test memory: every length to 300 at 8 offsets, with sentinels
 * round it. It fits the 8 KiB of an atmega2560's RAM twice over, with
 * the model's copy. Aligned to 8 at least. */
enum { VELKOR_ARENA = 512 };
extern unsigned char velkor_arena[VELKOR_ARENA];

/* int, size_t and pointers of 16 bits, SIZE_MAX 65,535: what the 16-bit
 * machines' files assert. */
#define VELKOR_SIXTEEN_BITS                                                                       \
    (sizeof(int) == 2 && sizeof(size_t) == 2 && sizeof(void *) == 2 && SIZE_MAX == 65535u &&      \
     UINTPTR_MAX == 65535u)

/* Sets the machine up; returns what guards the arena, as a line. */
const char *machine_start(void);
/* Calls the fill under test as the machine wants it called (Cortex-M4
 * traps unaligned accesses in it). */
size_t machine_call(velkor_fill_under_test *fill, char *str, int ch, size_t size);
void machine_print(const char *text);
/* Reports the result as the machine can: an exit status, or a last line
 * that the run waits for. */
void machine_finish(int passed) __attribute__((noreturn));

#endif
