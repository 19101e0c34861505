/* SPDX-License-Identifier: MIT */
/* mspdebug's simulator: 64 KiB of RAM, the reset vector at its last two
   bytes, IO below 0x200. Code, data and .bss from 0x200, the stack below
   the interrupt vectors. */
ENTRY(velkor_start)
MEMORY
{
    RAM (rwx) : ORIGIN = 0x0200, LENGTH = 0xFFE0 - 0x0200
    RESET : ORIGIN = 0xFFFE, LENGTH = 2
}
SECTIONS
{
    .text : { *(.text.start) *(.text*) *(.rodata*) } > RAM
    .data : { *(.data*) } > RAM
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss*)
        *(COMMON)
        __bss_end = .;
    } > RAM
    .reset : { KEEP(*(.reset)) } > RESET
    __stack_top = ORIGIN(RAM) + LENGTH(RAM);
}
