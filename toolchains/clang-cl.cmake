# SPDX-License-Identifier: MIT
# Windows x64 with the MSVC ABI through Debian's LLVM 14: clang-cl compiles,
# lld-link links, llvm-lib archives. There is no Windows SDK and no MSVC
# C runtime here, and the library needs neither: it links nothing, so
# only the library is built this way (the windows-msvc preset runs the
# suite's mingw-w64 programs against it under wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/needs.cmake)
velkor_need(CMAKE_C_COMPILER clang-cl-14 clang-tools-14)
velkor_need(CMAKE_LINKER lld-link-14 lld-14)
velkor_need(CMAKE_AR llvm-lib-14 llvm-14)
velkor_need(CMAKE_RC_COMPILER llvm-rc-14 llvm-14)
velkor_need(CMAKE_MT llvm-mt-14 llvm-14)
velkor_needs_met(toolchains/clang-cl.cmake)
set(CMAKE_CXX_COMPILER ${CMAKE_C_COMPILER})
# A program cannot be linked without a C runtime and the SDK's import
# libraries: CMake's checks compile to an archive instead, and no build
# names the SDK's libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C program and DLL")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries linked into every C++ program and DLL")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
