# SPDX-License-Identifier: MIT
# WebAssembly, under Node: the runner of tests/wasm/runner.c, for
# velkor_strlset as shipped and each form, as a WASI command (wasm32), as
# a module without a C library (wasm32 and wasm64) and as an Emscripten
# program; and an Emscripten user's emcmake build, installed and found by
# a consumer.
set(velkor_wasm_dir ${CMAKE_CURRENT_LIST_DIR})
set(velkor_lacks_wasi "${velkor_lacks_wasm}")
set(velkor_lacks_wasm_bare "${velkor_lacks_wasm}")
set(velkor_lacks_emscripten "${velkor_lacks_wasm}")
if(EMSCRIPTEN)
  set(velkor_lacks_wasi "an Emscripten build: the wasm32 preset runs the WASI command")
  set(velkor_lacks_wasm_bare "an Emscripten build: the wasm32 and wasm64 presets run the module without a C library")
elseif(NOT velkor_lacks_wasm)
  set(velkor_lacks_emscripten "not an Emscripten build: the emscripten preset runs it")
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
    set(velkor_lacks_wasi "${CMAKE_SYSTEM_PROCESSOR}: wasi-libc is wasm32 only; the wasm32 preset runs the WASI command")
  endif()
endif()

# A WASI command links wasi-libc and clang's builtins for wasm32; the
# check skipped for the lack of one is labelled with its package, as a
# missing tool's is.
set(velkor_wasi_label skipped)
if(NOT velkor_lacks_wasi)
  execute_process(COMMAND ${CMAKE_C_COMPILER} --target=${CMAKE_C_COMPILER_TARGET} -print-libgcc-file-name
                  OUTPUT_VARIABLE velkor_wasm_builtins OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  foreach(need "${CMAKE_SYSROOT}/lib/wasm32-wasi/libc.a:wasi-libc"
               "${velkor_wasm_builtins}:libclang-rt-14-dev-wasm32")
    string(REGEX MATCH "^(.*):([^:]+)$" need "${need}")
    if(NOT velkor_lacks_wasi AND NOT EXISTS "${CMAKE_MATCH_1}")
      set(velkor_lacks_wasi "${CMAKE_MATCH_1} not found; install Debian's ${CMAKE_MATCH_2}")
      set(velkor_wasi_label skipped-needs-${CMAKE_MATCH_2})
      if(VELKOR_REQUIRE_CHECKS)
        message(FATAL_ERROR "velkor: ${velkor_lacks_wasi}")
      endif()
    endif()
  endforeach()
endif()
# wasm-ld links the modules; Emscripten brings its own.
if(NOT velkor_lacks_wasi OR NOT velkor_lacks_wasm_bare)
  find_program(VELKOR_WASM_LD wasm-ld-14)
endif()
# A freestanding wasm64 build has no <string.h>: tests/support/ and the
# module's own routines take the three they use from tests/wasm/include.
if(NOT velkor_lacks_wasm_bare AND NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  target_include_directories(velkor_support SYSTEM PRIVATE ${velkor_wasm_dir}/include)
endif()

function(velkor_wasm_runner target)
  add_executable(${target} ${velkor_wasm_dir}/runner.c ${ARGN})
  target_compile_features(${target} PRIVATE c_std_99)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_link_libraries(${target} PRIVATE velkor::velkor velkor_support)
  # Linked as C: the library needs nothing of the C++ runtime.
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
endfunction()
if(NOT velkor_lacks_wasi AND VELKOR_WASM_LD)
  velkor_wasm_runner(velkor_wasi_tests)
endif()
if(NOT velkor_lacks_wasm_bare AND VELKOR_WASM_LD)
  # No C library: its three routines are the module's own, and nothing
  # runs before run().
  velkor_wasm_runner(velkor_wasm_bare_tests ${velkor_wasm_dir}/bare_libc.c)
  target_compile_definitions(velkor_wasm_bare_tests PRIVATE VELKOR_WASM_BARE)
  target_compile_options(velkor_wasm_bare_tests PRIVATE -ffreestanding)
  target_include_directories(velkor_wasm_bare_tests SYSTEM PRIVATE ${velkor_wasm_dir}/include)
  target_link_options(velkor_wasm_bare_tests PRIVATE -nostdlib -Wl,--no-entry)
  set_target_properties(velkor_wasm_bare_tests PROPERTIES SUFFIX .wasm)
endif()
if(NOT velkor_lacks_emscripten)
  # The runner grows memory by the page its strings end.
  velkor_wasm_runner(velkor_emscripten_tests)
  target_link_options(velkor_emscripten_tests PRIVATE -sALLOW_MEMORY_GROWTH=1)
endif()

set(velkor_wasm_node_options "")
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm64")
  set(velkor_wasm_node_options --experimental-wasm-memory64)
endif()
if(velkor_lacks_wasi)
  velkor_skip_test(wasm_wasi "${velkor_lacks_wasi}" ${velkor_wasi_label})
else()
  velkor_check(wasm_wasi TOOLS VELKOR_WASM_LD wasm-ld-14 lld-14 VELKOR_NODE node nodejs
    COMMAND @VELKOR_NODE@ ${PROJECT_SOURCE_DIR}/toolchains/wasm.mjs $<TARGET_FILE:velkor_wasi_tests>
    PROPERTIES TIMEOUT 300)
endif()
velkor_check(wasm_bare NEEDS wasm_bare
  TOOLS VELKOR_WASM_LD wasm-ld-14 lld-14 VELKOR_NODE node nodejs
  COMMAND @VELKOR_NODE@ ${velkor_wasm_node_options} ${PROJECT_SOURCE_DIR}/toolchains/wasm.mjs --bare
          $<TARGET_FILE:velkor_wasm_bare_tests>
  PROPERTIES TIMEOUT 300)
# Debian's emscripten 3.1.6 loads its module through fetch() where Node
# has one, as Node 20 does, and cannot fetch a file.
velkor_check(wasm_emscripten NEEDS emscripten TOOLS VELKOR_NODE node nodejs
  COMMAND @VELKOR_NODE@ --no-experimental-fetch $<TARGET_FILE:velkor_emscripten_tests>
  PROPERTIES TIMEOUT 300)
# A user's emcmake build from this source: configure without a warning,
# one archive installed, a consumer's find_package(velkor) and its run.
velkor_check(emcmake_install NEEDS emscripten
  TOOLS VELKOR_EMCMAKE emcmake emscripten VELKOR_NODE node nodejs
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=$ENV{NODE_PATH}
          ${velkor_wasm_dir}/emcmake_test.sh ${PROJECT_SOURCE_DIR} @VELKOR_EMCMAKE@ ${CMAKE_COMMAND} @VELKOR_NODE@
  PROPERTIES TIMEOUT 300)
