/* SPDX-License-Identifier: MIT */
/* AVR (atmega2560 under qemu-system-avr -machine mega2560): output on
 * UART0; avr-libc's start files copy the data and clear the rest. The
 * machine has no exit: the run ends at the last line, which its script
 * (serial_run.sh) waits for. Nothing guards memory, so a stray store
 * shows only in the sentinels round each call. */
#include <avr/io.h>

#include "machine.h"

typedef char sixteen_bits[VELKOR_SIXTEEN_BITS ? 1 : -1];

unsigned char velkor_arena[VELKOR_ARENA] __attribute__((aligned(8)));

const char *machine_start(void)
{
    UCSR0B = 1 << TXEN0;
    return "the arena is in RAM, among sentinels (AVR guards no memory)";
}

size_t machine_call(velkor_fill_under_test *fill, char *str, int ch, size_t size)
{
    return fill(str, ch, size);
}

void machine_print(const char *text)
{
    for (; *text != '\0'; ++text) {
        while (!(UCSR0A & 1 << UDRE0))
            ;
        UDR0 = (uint8_t)*text;
    }
}

void machine_finish(int passed)
{
    (void)passed;
    for (;;)
        ;
}
