# SPDX-License-Identifier: MIT
# Bare-metal AVR through clang 14, which drives avr-ld with avr-libc's
# start files and libraries (Debian's gcc-avr, avr-libc and binutils-avr;
# avr-g++ 5.4 has no C++20): a static, freestanding library. The chip is
# VELKOR_AVR_MCU, as -mmcu= names it, atmega2560 unless given:
#   cmake --toolchain toolchains/avr.cmake -DVELKOR_AVR_MCU=atmega328p ...
set(VELKOR_AVR_MCU atmega2560 CACHE STRING "The AVR chip, as -mmcu= names it")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKOR_AVR_MCU)

set(CMAKE_SYSTEM_PROCESSOR avr)
set(VELKOR_CLANG_TARGET avr)
include(${CMAKE_CURRENT_LIST_DIR}/clang-bare-metal.cmake)
# avr-libc's headers, and not the host's behind them.
set(CMAKE_SYSROOT /usr/lib/avr)
set(CMAKE_C_FLAGS_INIT "-mmcu=${VELKOR_AVR_MCU}")
set(CMAKE_CXX_FLAGS_INIT "-mmcu=${VELKOR_AVR_MCU} -ffreestanding")
