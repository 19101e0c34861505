# SPDX-License-Identifier: MIT
# WebAssembly through clang 14 and wasm-ld: wasm32-wasi with Debian's
# wasi-libc (sysroot /usr, as Debian installs it), or with
# -DVELKOR_WASM_TARGET=wasm64 a freestanding wasm64 module, as wasi-libc
# is wasm32 only. There are no shared libraries: a shared build is the
# archive alone. A WASI program runs under Node 20 (node:wasi,
# toolchains/wasm.mjs).
if(NOT VELKOR_WASM_TARGET)
  set(VELKOR_WASM_TARGET wasm32-wasi)
endif()
if(NOT VELKOR_WASM_TARGET MATCHES "^(wasm32-wasi|wasm64)$")
  message(FATAL_ERROR "VELKOR_WASM_TARGET is wasm32-wasi or wasm64, not '${VELKOR_WASM_TARGET}'")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKOR_WASM_TARGET)

# CMake 3.25 does not know WASI: toolchains/Platform/WASI.cmake says it.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${VELKOR_WASM_TARGET}")
if(VELKOR_WASM_TARGET STREQUAL "wasm32-wasi")
  set(CMAKE_SYSTEM_NAME WASI)
  set(CMAKE_SYSROOT /usr)
else()
  set(CMAKE_SYSTEM_NAME Generic)
  set(CMAKE_C_FLAGS_INIT -ffreestanding)
  set(CMAKE_CXX_FLAGS_INIT -ffreestanding)
endif()
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VELKOR_WASM_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VELKOR_WASM_TARGET})
# An archive index that wasm-ld reads: GNU ar writes none for wasm objects.
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_NM llvm-nm-14)
set(CMAKE_OBJDUMP llvm-objdump-14)
# There is no C++ library for wasm here: the compiler checks build an
# archive, not a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
find_program(VELKOR_NODE node)
if(VELKOR_NODE AND CMAKE_SYSTEM_NAME STREQUAL "WASI")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKOR_NODE} ${CMAKE_CURRENT_LIST_DIR}/wasm.mjs)
endif()
