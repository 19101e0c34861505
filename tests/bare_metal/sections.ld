/* SPDX-License-Identifier: MIT */
/* The runner's layout: vectors and code in FLASH, data copied to RAM at
   reset, the test arena (velkor_arena) in the last bytes of RAM (so that
   nothing after it is memory), the stack just below the arena. */
ENTRY(reset_handler)
SECTIONS
{
    .text : {
        KEEP(*(.vectors))
        *(.text*)
        *(.rodata*)
    } > FLASH
    .ARM.exidx : { *(.ARM.exidx*) } > FLASH
    .data : {
        __data_start = .;
        *(.data*)
        . = ALIGN(4);
        __data_end = .;
    } > RAM AT > FLASH
    __data_load = LOADADDR(.data);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    } > RAM
    .arena ORIGIN(RAM) + LENGTH(RAM) - 512 (NOLOAD) : { KEEP(*(.arena)) } > RAM
    ASSERT(ADDR(.arena) + SIZEOF(.arena) == ORIGIN(RAM) + LENGTH(RAM),
           "velkor_arena does not end RAM: place it by its size, machine.h's VELKOR_ARENA")
    __stack_top = ADDR(.arena);
}
