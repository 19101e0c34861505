/* SPDX-License-Identifier: MIT */
/* qemu's virt board with -m 128M: RAM from 0x80000000, where -bios none
   starts the program. .data and .bss each start a page of their own:
   qemu retranslates the code of a page the program writes to, which
   made a run with data beside code take 80-120 s instead of 0.3 s. The
   test arena (velkor_arena) is the last bytes of RAM, so that nothing
   after it is memory, the stack just below it; it is a segment of its
   own, as qemu puts the device tree 1 MiB below the end of RAM, where
   no segment may reach. */
ENTRY(velkor_start)
MEMORY
{
    RAM (rwx) : ORIGIN = 0x80000000, LENGTH = 128M
}
PHDRS
{
    text PT_LOAD;
    data PT_LOAD;
    arena PT_LOAD;
}
SECTIONS
{
    .text : { *(.text.start) *(.text*) *(.rodata*) *(.srodata*) } > RAM :text
    .data ALIGN(4096) : { *(.data*) *(.sdata*) } > RAM :data
    .bss ALIGN(4096) (NOLOAD) : {
        __bss_start = .;
        *(.bss*)
        *(.sbss*)
        *(COMMON)
        __bss_end = .;
    } > RAM
    .arena ORIGIN(RAM) + LENGTH(RAM) - 512 (NOLOAD) : { KEEP(*(.arena)) } > RAM :arena
    ASSERT(ADDR(.arena) + SIZEOF(.arena) == ORIGIN(RAM) + LENGTH(RAM),
           "velkor_arena does not end RAM: place it by its size, machine.h's VELKOR_ARENA")
    __stack_top = ADDR(.arena);
}
