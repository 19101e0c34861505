# SPDX-License-Identifier: MIT
# Bare-metal MSP430 through clang 14 and ld.lld, with no C library: a
# static, freestanding library. Debian 12 has no MSP430 binutils nor
# libgcc: ld.lld-14 links, and a program brings what it calls of a C
# library and the EABI's helpers (a multiply is a call here, its
# multiplier a peripheral).
set(CMAKE_SYSTEM_PROCESSOR msp430)
set(VELKOR_CLANG_TARGET msp430)
include(${CMAKE_CURRENT_LIST_DIR}/clang-bare-metal.cmake)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding")
# clang's MSP430 driver links only with msp430-elf-ld: programs are linked
# by ld.lld itself, with the program's linker script.
set(CMAKE_C_LINK_EXECUTABLE "ld.lld-14 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE "ld.lld-14 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
