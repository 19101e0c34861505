/* SPDX-License-Identifier: MIT */
/* Arm MPS2 with AN386 (Cortex-M4): 4 MiB of code memory, 4 MiB of SRAM. */
MEMORY
{
    FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
    RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 4M
}
INCLUDE sections.ld
