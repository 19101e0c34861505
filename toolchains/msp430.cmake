# SPDX-License-Identifier: MIT
# Bare-metal MSP430 through clang 14 and ld.lld, with no C library: a
# static, freestanding library. Debian 12 has no MSP430 binutils nor
# libgcc: ld.lld-14 links, and a program brings what it calls of a C
# library and the EABI's helpers (a multiply is a call here, its
# multiplier a peripheral).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR msp430)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET msp430)
set(CMAKE_CXX_COMPILER_TARGET msp430)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_NM llvm-nm-14)
set(CMAKE_OBJDUMP llvm-objdump-14)
set(CMAKE_READELF llvm-readelf-14)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding")
# clang's MSP430 driver links only with msp430-elf-ld: programs are linked
# by ld.lld itself, with the program's linker script.
set(CMAKE_C_LINK_EXECUTABLE "ld.lld-14 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_CXX_LINK_EXECUTABLE "ld.lld-14 <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
