# SPDX-License-Identifier: MIT
# Bare-metal 32-bit RISC-V through clang 14 and ld.lld, with no C
# library: a static, freestanding library. The ISA is VELKOR_RISCV32_ARCH,
# as -march= names it, rv32imac unless given (rv32i: no multiply):
#   cmake --toolchain toolchains/riscv32.cmake -DVELKOR_RISCV32_ARCH=rv32i ...
set(VELKOR_RISCV32_ARCH rv32imac CACHE STRING "The RISC-V ISA, as -march= names it")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKOR_RISCV32_ARCH)

set(CMAKE_SYSTEM_PROCESSOR riscv32)
set(VELKOR_CLANG_TARGET riscv32-unknown-elf)
include(${CMAKE_CURRENT_LIST_DIR}/clang-bare-metal.cmake)
set(CMAKE_C_FLAGS_INIT "-march=${VELKOR_RISCV32_ARCH} -mabi=ilp32 -ffreestanding")
set(CMAKE_CXX_FLAGS_INIT "-march=${VELKOR_RISCV32_ARCH} -mabi=ilp32 -ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nostdlib")
