# SPDX-License-Identifier: MIT
# How the checks deal with what a machine lacks. A check that cannot run is
# never dropped: it is registered all the same, ctest reports it as skipped,
# and its output (ctest -V, or Testing/Temporary/LastTest.log) says why;
# every test run ends with the list of the checks it skipped and their
# reasons (tests/skip_report.sh, which ctest runs after the tests).
# With VELKOR_REQUIRE_CHECKS (as in CI) a missing tool stops configure
# instead, naming the Debian package that brings it.

# ctest reads CTestCustom.cmake at the top of the build tree, in the
# workflow's test step and in a plain ctest or make test (dh_auto_test)
# alike.
find_program(VELKOR_BASH bash)
if(VELKOR_BASH)
  file(WRITE ${PROJECT_BINARY_DIR}/CTestCustom.cmake
       "# Written by tests/checks.cmake: the skipped checks, listed after each run.\n"
       "set(CTEST_CUSTOM_POST_TEST [==[\"${VELKOR_BASH}\" \"${CMAKE_CURRENT_LIST_DIR}/skip_report.sh\" \"${PROJECT_BINARY_DIR}\"]==])\n")
endif()

# velkor_skip_test(NAME REASON [LABEL]): the label, "skipped" unless given,
# appears in ctest's label summary at the end of the run.
function(velkor_skip_test name reason)
  set(label skipped)
  if(ARGC GREATER 2)
    set(label ${ARGV2})
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: " LABELS ${label})
  message(STATUS "velkor: check ${name} skipped: ${reason}")
endfunction()

# velkor_add_program_test(NAME PROGRAM [ARG...]): runs one of this build's
# programs, through the emulator in a cross build.
function(velkor_add_program_test name program)
  velkor_check(${name} NEEDS runs COMMAND ${program} ${ARGN})
endfunction()

# velkor_find_tool(VAR PROGRAM PACKAGE [CHECK...]): finds PROGRAM into VAR;
# when it is missing, the CHECKs that need it are skipped.
function(velkor_find_tool var program package)
  find_program(${var} ${program})
  if(${var})
    return()
  endif()
  set(reason "${program} not found; install Debian's ${package}")
  if(VELKOR_REQUIRE_CHECKS)
    message(FATAL_ERROR "velkor: ${reason}")
  endif()
  foreach(check IN LISTS ARGN)
    velkor_skip_test(${check} "${reason}" skipped-needs-${package})
  endforeach()
endfunction()

# velkor_check(NAME [NEEDS NEED...] [UNLESS CONDITION REASON...]
#              [TOOLS VAR PROGRAM PACKAGE...] COMMAND COMMAND... [PROPERTIES ...])
# registers one check, or lists it as skipped with the first reason it
# cannot run: a NEED this build lacks (the velkor_lacks_ list below), an
# UNLESS condition that holds (a condition as if() takes it, as one
# argument; its reason holds no semicolon, which would split the list),
# or a tool that is missing (found into VAR, and named in COMMAND as
# @VAR@). Nothing else decides whether a check exists, so no order of the
# files can drop one.
function(velkor_check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;UNLESS;TOOLS;COMMAND;PROPERTIES")
  # Every check, run or skipped, for docs_checks.
  set_property(GLOBAL APPEND PROPERTY VELKOR_CHECK_NAMES ${name})
  set(reason "")
  foreach(need IN LISTS arg_NEEDS)
    if(NOT DEFINED velkor_lacks_${need})
      message(FATAL_ERROR "velkor: check ${name} needs '${need}', which is no need of the list in checks.cmake")
    endif()
    if(NOT reason AND velkor_lacks_${need})
      set(reason "${velkor_lacks_${need}}")
    endif()
  endforeach()
  while(NOT reason AND arg_UNLESS)
    list(POP_FRONT arg_UNLESS condition text)
    string(REPLACE " " ";" condition "${condition}")
    if(${condition})
      set(reason "${text}")
    endif()
  endwhile()
  while(NOT reason AND arg_TOOLS)
    list(POP_FRONT arg_TOOLS var program package)
    velkor_find_tool(${var} ${program} ${package} ${name})
    if(NOT ${var})
      return()
    endif()
  endwhile()
  if(reason)
    velkor_skip_test(${name} "${reason}")
    return()
  endif()
  # Each argument as given, empty ones too; a tool found here is named as
  # @VAR@.
  set(code "add_test(NAME [==[${name}]==] COMMAND")
  foreach(argument IN LISTS arg_COMMAND)
    string(CONFIGURE "${argument}" argument @ONLY)
    string(APPEND code " [==[${argument}]==]")
  endforeach()
  cmake_language(EVAL CODE "${code})")
  if(arg_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()

# What a check may need, and the reason it is skipped where the build
# lacks it; empty where the build has it. What the toolchain decides is
# known here, for every directory; what instrumentation decides,
# once tests/ has probed for it (velkor_define_instrumented_needs).
set(velkor_lacks_native "")
set(velkor_lacks_runs "")
set(velkor_lacks_hosted "")
set(velkor_lacks_bare_metal "")
set(velkor_lacks_shared "")
set(velkor_lacks_gnu "")
if(CMAKE_CROSSCOMPILING)
  set(velkor_lacks_native "a cross build; this check looks at a native one")
  if(CMAKE_SYSTEM_NAME STREQUAL "Generic")
    set(velkor_lacks_runs "bare metal: a program runs only as the bare_metal check's runner, booted on its machine's emulator")
  elseif(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(velkor_lacks_runs
      "a cross build without an emulator to run its programs: set CMAKE_CROSSCOMPILING_EMULATOR (toolchains/linux-cross.cmake sets it from VELKOR_CROSS_QEMU)")
  endif()
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Generic")
  set(velkor_lacks_hosted "bare metal: no operating system for GoogleTest, valgrind or a loader")
else()
  set(velkor_lacks_bare_metal "not a bare-metal build; the cortex-m0, cortex-m4, avr, msp430 and riscv32 presets run it")
endif()
# WebAssembly, freestanding, WASI or Emscripten: no threads, guard pages,
# loader or C++ library for the suite's programs; the wasm runner checks
# the library under Node instead (tests/wasm/).
set(velkor_lacks_wasm "not a WebAssembly build; the wasm32, wasm64 and emscripten presets run it")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^wasm(32|64)$" OR EMSCRIPTEN)
  set(velkor_lacks_wasm "")
  set(velkor_lacks_hosted "WebAssembly: no threads, guard pages, loader or C++ library for GoogleTest; the wasm checks run the sweep under Node")
  set(velkor_lacks_bare_metal "WebAssembly: the wasm checks run the sweep under Node")
endif()
get_target_property(velkor_library_type velkor TYPE)
if(NOT velkor_library_type STREQUAL "SHARED_LIBRARY")
  set(velkor_lacks_shared "a static build; this check looks at the shared library")
endif()
if(NOT VELKOR_GNU_STYLE)
  set(velkor_lacks_gnu "the compiler takes no GNU-style options")
endif()
# The checks that compile or configure builds of their own, the same
# whatever this build's compiler, type and flags, run in one build: gcc's
# RelWithDebInfo build without flags of its own, the test preset's.
set(velkor_lacks_reference_build "")
string(STRIP "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" velkor_own_flags)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR velkor_own_flags)
  set(velkor_lacks_reference_build
    "it makes builds of its own, the same in every build: gcc's RelWithDebInfo build without CMAKE_C_FLAGS or CMAKE_CXX_FLAGS (the test preset's) runs it")
endif()

macro(velkor_define_instrumented_needs)
  set(velkor_lacks_unsanitized "")
  set(velkor_lacks_plain_code "")
  if(velkor_sanitizers)
    set(velkor_lacks_unsanitized "the library is built with -fsanitize=${velkor_sanitizers}")
    set(velkor_lacks_plain_code
      "the library is built with -fsanitize=${velkor_sanitizers}, so it calls the sanitizer's runtime by design")
  elseif(velkor_profiled)
    set(velkor_lacks_plain_code "the library is instrumented for coverage, so it calls its runtime by design")
  endif()
endmacro()
