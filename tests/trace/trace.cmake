# SPDX-License-Identifier: MIT
# Every load and store of each call, traced by valgrind's lackey in the
# library as this build ships it (trace_writes) and in each form built for
# the tests (trace_writes_<form>): each byte of str[0..len] stored exactly
# once, the terminator too where it already held NUL, and nothing else.
# trace_writes_sees_dropped_terminator runs the same check on a fill that
# leaves an existing NUL unstored and passes when the check names exactly
# that. gcc's RelWithDebInfo build (the test preset's) also traces clang's
# -O2 build of each form (trace_writes_clang_<form>), the same in every
# build, so that the suite run with gcc sees both compilers' code; clang
# builds trace their own. The build matrix runs it
# with gcc and clang in every build type; a form a build does not build is
# skipped there.
set(velkor_trace_needs NEEDS hosted gnu valgrind
  UNLESS "velkor_profiled" "the library is instrumented for coverage: its counters' stores would be in every call")

# Each traced program: trace_calls.c linked with a build of the fill.
function(velkor_trace_program program)
  if(NOT velkor_lacks_valgrind)
    add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/trace_calls.c)
    set_target_properties(${program} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
    target_compile_options(${program} PRIVATE ${velkor_warnings})
    target_link_libraries(${program} PRIVATE ${ARGN})
  endif()
endfunction()

velkor_trace_program(trace_calls velkor_support velkor::velkor)
foreach(form "" ${velkor_forms})
  # trace_writes, or trace_writes_FORM
  string(JOIN _ name trace_writes ${form})
  velkor_check(${name} ${velkor_trace_needs}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:trace_calls> ${form}
    PROPERTIES SKIP_RETURN_CODE 77)
endforeach()

add_library(velkor_dropped_terminator STATIC ${CMAKE_CURRENT_LIST_DIR}/dropped_terminator.c)
target_include_directories(velkor_dropped_terminator PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(velkor_dropped_terminator PUBLIC VELKOR_STATIC)
velkor_trace_program(trace_dropped_terminator velkor_dropped_terminator velkor_support)
velkor_check(trace_writes_sees_dropped_terminator ${velkor_trace_needs}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:trace_dropped_terminator>
  # That fault and no other: a single count after the calls it lists.
  PROPERTIES PASS_REGULAR_EXPRESSION
    ": call [0-9]+ \\([^\n]*\n[^\n]*: never stored the terminator: [0-9]+ calls\n[^\n]*: FAILED: [0-9]+ of [0-9]+ calls")

# clang's build of the forms, by a command of its own (a target has the
# build's one C++ compiler), with the options every build of the library
# takes.
set(velkor_clang_object ${CMAKE_CURRENT_BINARY_DIR}/trace/clang_forms.o)
foreach(form IN LISTS velkor_forms)
  velkor_check(trace_writes_clang_${form} ${velkor_trace_needs}
    "NOT CMAKE_CXX_COMPILER_ID STREQUAL GNU" "a clang build traces its own build of each form (trace_writes_${form})"
    "CMAKE_CROSSCOMPILING" "a cross build: the clang at hand builds for the host"
    "velkor_lacks_reference_build" "${velkor_lacks_reference_build}"
    TOOLS VELKOR_TRACE_CLANG clang++ clang
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:trace_calls_clang> ${form}
    PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
if(VELKOR_TRACE_CLANG AND TARGET trace_calls AND NOT velkor_lacks_native AND NOT velkor_lacks_reference_build)
  add_custom_command(OUTPUT ${velkor_clang_object}
    COMMAND ${VELKOR_TRACE_CLANG} -std=c++20 -O2 "$<TARGET_PROPERTY:velkor_options,INTERFACE_COMPILE_OPTIONS>"
            -fPIC -fvisibility=hidden ${velkor_valgrind_dwarf} -I${PROJECT_SOURCE_DIR}/lib
            -c ${PROJECT_SOURCE_DIR}/lib/form_table.cpp -o ${velkor_clang_object}
    DEPENDS ${PROJECT_SOURCE_DIR}/lib/form_table.cpp ${PROJECT_SOURCE_DIR}/lib/shipped_form.h
            ${PROJECT_SOURCE_DIR}/lib/compiler.h ${PROJECT_SOURCE_DIR}/lib/form_list.h
            ${PROJECT_SOURCE_DIR}/lib/fill_blocks.h ${PROJECT_SOURCE_DIR}/lib/fill_plain.h
    COMMENT "Building the forms with clang for their trace"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_executable(trace_calls_clang ${CMAKE_CURRENT_LIST_DIR}/trace_calls.c ${velkor_clang_object})
  set_target_properties(trace_calls_clang PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
  target_compile_options(trace_calls_clang PRIVATE ${velkor_warnings})
  # The table's functions come from clang's object, not the forms' archive.
  target_include_directories(trace_calls_clang PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/lib)
  target_sources(trace_calls_clang PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/contract.c
                 ${PROJECT_SOURCE_DIR}/tests/support/pick.c)
  target_link_libraries(trace_calls_clang PRIVATE velkor::velkor)
endif()
