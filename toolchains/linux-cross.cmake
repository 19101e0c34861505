# SPDX-License-Identifier: MIT
# Cross toolchain for a Linux target: Debian's <triple>-gcc and -g++ and
# the target's libraries under /usr/<triple>; programs built here run under
# qemu-user. The preset names the triple and the qemu program, e.g.
#   -DVELKOR_CROSS_TRIPLE=mips64el-linux-gnuabi64 -DVELKOR_CROSS_QEMU=qemu-mips64el
if(NOT VELKOR_CROSS_TRIPLE OR NOT VELKOR_CROSS_QEMU)
  message(FATAL_ERROR "set VELKOR_CROSS_TRIPLE and VELKOR_CROSS_QEMU")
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
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKOR_CROSS_QEMU} -L /usr/${VELKOR_CROSS_TRIPLE})
