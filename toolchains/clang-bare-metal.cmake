# SPDX-License-Identifier: MIT
# What the clang toolchain files of machines without an operating system
# share (avr.cmake, msp430.cmake, riscv32.cmake), for the target
# VELKOR_CLANG_TARGET they set first: clang for C and C++, LLVM's archiver
# and binutils, a compiler check that builds an archive (no program links
# before it brings its own start-up for the machine), and programs found
# on the host, libraries and headers under the sysroot alone.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VELKOR_CLANG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VELKOR_CLANG_TARGET})
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_NM llvm-nm-14)
set(CMAKE_OBJDUMP llvm-objdump-14)
set(CMAKE_READELF llvm-readelf-14)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
