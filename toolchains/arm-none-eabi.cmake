# SPDX-License-Identifier: MIT
# Bare-metal Arm Cortex-M through Debian's arm-none-eabi-gcc and newlib:
# a static, freestanding library; the test runner boots on qemu-system-arm
# and reports over semihosting. The preset names the CPU and the board:
#   -DVELKOR_CORTEX_CPU=cortex-m4 -DVELKOR_QEMU_MACHINE=mps2-an386
if(NOT VELKOR_CORTEX_CPU OR NOT VELKOR_QEMU_MACHINE)
  message(FATAL_ERROR "set VELKOR_CORTEX_CPU and VELKOR_QEMU_MACHINE")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKOR_CORTEX_CPU VELKOR_QEMU_MACHINE)

set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# Nothing to link a test program with before the runner brings its own
# startup code and memory map.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_FLAGS_INIT "-mcpu=${VELKOR_CORTEX_CPU} -mthumb")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=${VELKOR_CORTEX_CPU} -mthumb -ffreestanding")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
