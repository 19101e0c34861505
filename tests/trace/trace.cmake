# SPDX-License-Identifier: MIT
# Every load and store of each call, traced by valgrind's lackey in the
# library as this build ships it (trace_writes) and in each form built for
# the tests (trace_writes_<form>): each byte of str[0..len] stored exactly
# once, the terminator too where it already held NUL, and nothing else.
# Included from tests/CMakeLists.txt once the forms' archives exist. The
# build matrix runs it with gcc and clang in every build type; the
# sanitizer and coverage builds list it as skipped.
set(velkor_traced library ${velkor_forms})
set(velkor_trace_checks trace_writes)
foreach(form IN LISTS velkor_forms)
  list(APPEND velkor_trace_checks trace_writes_${form})
endforeach()
set(velkor_trace_control trace_writes_sees_dropped_terminator)

if(CMAKE_CROSSCOMPILING)
  set(velkor_trace_reason "a cross build; this check looks at a native one")
elseif(velkor_asan OR velkor_sanitizers MATCHES "thread|memory")
  set(velkor_trace_reason "valgrind cannot run programs built with -fsanitize=${velkor_sanitizers}")
elseif(velkor_profiled)
  set(velkor_trace_reason "the library is instrumented for coverage: its counters' stores would be in every call")
elseif(NOT VELKOR_GNU_STYLE)
  set(velkor_trace_reason "the traced program is GNU C")
endif()
if(velkor_trace_reason)
  foreach(check IN LISTS velkor_trace_checks velkor_trace_control)
    velkor_skip_test(${check} "${velkor_trace_reason}")
  endforeach()
  return()
endif()
velkor_find_tool(VALGRIND valgrind valgrind ${velkor_trace_checks} ${velkor_trace_control})
if(NOT VALGRIND)
  return()
endif()

foreach(form check IN ZIP_LISTS velkor_traced velkor_trace_checks)
  if(form STREQUAL "library")
    set(library velkor::velkor)
  else()
    set(library velkor_${form})
  endif()
  add_executable(${check} ${CMAKE_CURRENT_LIST_DIR}/trace_calls.c)
  set_target_properties(${check} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
  target_compile_options(${check} PRIVATE ${velkor_warnings})
  target_link_libraries(${check} PRIVATE ${library})
  add_test(NAME ${check}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:${check}>)
endforeach()

# The check fails where the terminator's store is missing, and says so.
add_library(velkor_dropped_terminator STATIC ${CMAKE_CURRENT_LIST_DIR}/dropped_terminator.c)
target_include_directories(velkor_dropped_terminator PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(velkor_dropped_terminator PUBLIC VELKOR_STATIC)
add_executable(${velkor_trace_control} ${CMAKE_CURRENT_LIST_DIR}/trace_calls.c)
set_target_properties(${velkor_trace_control} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_compile_options(${velkor_trace_control} PRIVATE ${velkor_warnings})
target_link_libraries(${velkor_trace_control} PRIVATE velkor_dropped_terminator)
add_test(NAME ${velkor_trace_control}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:${velkor_trace_control}>)
set_tests_properties(${velkor_trace_control} PROPERTIES
  PASS_REGULAR_EXPRESSION "never stored the terminator: [0-9]+ calls\n[^\n]*FAILED: [0-9]+ of [0-9]+ calls")
