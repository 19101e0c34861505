# SPDX-License-Identifier: MIT
# Cross toolchain for a Linux target: Debian's <triple>-gcc and -g++ and
# the target's libraries under /usr/<triple>. The triple is required; a
# qemu-user program, if given, runs the tests' programs, e.g.
#   -DVELKOR_CROSS_TRIPLE=mips64el-linux-gnuabi64 -DVELKOR_CROSS_QEMU=qemu-mips64el
# Without one, the tests that run a program are listed as skipped.
if(NOT VELKOR_CROSS_TRIPLE)
  message(FATAL_ERROR "set VELKOR_CROSS_TRIPLE (and VELKOR_CROSS_QEMU to run the tests)")
endif()
# try_compile projects read this file again and need the same two settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKOR_CROSS_TRIPLE VELKOR_CROSS_QEMU)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VELKOR_CROSS_TRIPLE}")
set(CMAKE_C_COMPILER ${VELKOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELKOR_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${VELKOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VELKOR_CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKOR_CROSS_QEMU} -L /usr/${VELKOR_CROSS_TRIPLE})
endif()
