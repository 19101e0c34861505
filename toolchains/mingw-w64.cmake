# SPDX-License-Identifier: MIT
# Windows x64 through Debian's mingw-w64 (posix threads); programs built
# here run under wine (toolchains/wine.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/needs.cmake)
velkor_need(CMAKE_C_COMPILER ${triple}-gcc-posix g++-mingw-w64-x86-64-posix)
velkor_need(CMAKE_CXX_COMPILER ${triple}-g++-posix g++-mingw-w64-x86-64-posix)
velkor_need(CMAKE_RC_COMPILER ${triple}-windres g++-mingw-w64-x86-64-posix)
velkor_need(velkor_wine64 wine64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
# A build whose library an MSVC-style toolchain builds (the windows-msvc
# preset) configures that build only when it builds: its programs are
# looked for now, so that this configure names every package missing.
if(VELKOR_MSVC_TOOLCHAIN)
  execute_process(COMMAND ${CMAKE_COMMAND} -DVELKOR_NEEDS_REPORT=ON -P ${VELKOR_MSVC_TOOLCHAIN}
                  OUTPUT_VARIABLE velkor_msvc_report ERROR_VARIABLE velkor_msvc_error
                  RESULT_VARIABLE velkor_msvc_status)
  if(NOT velkor_msvc_status EQUAL 0 OR NOT velkor_msvc_report MATCHES "-- missing packages: ([^\n]*)")
    message(FATAL_ERROR "velkor: cmake -DVELKOR_NEEDS_REPORT=ON -P ${VELKOR_MSVC_TOOLCHAIN} "
                        "printed no line '-- missing packages: ...':\n${velkor_msvc_report}${velkor_msvc_error}")
  endif()
  if(CMAKE_MATCH_1)
    set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PACKAGES ${CMAKE_MATCH_1})
    set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PROGRAMS "the programs of ${VELKOR_MSVC_TOOLCHAIN}")
  endif()
endif()
# The suite's GoogleTest, which the cross presets build from its sources.
if(VELKOR_GTEST_SOURCE_DIR AND NOT EXISTS ${VELKOR_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PACKAGES googletest)
  set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PROGRAMS "GoogleTest's sources in ${VELKOR_GTEST_SOURCE_DIR}")
endif()
velkor_needs_met(toolchains/mingw-w64.cmake)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine.sh ${velkor_wine64})
