# SPDX-License-Identifier: MIT
# Every load and store of each call, traced by valgrind's lackey in the
# library as this build ships it (trace_writes) and in each form built for
# the tests (trace_writes_<form>): each byte of str[0..len] stored exactly
# once, the terminator too where it already held NUL, and nothing else.
# trace_writes_sees_dropped_terminator runs the same check on a fill that
# leaves an existing NUL unstored and passes when the check names exactly
# that. Included from tests/CMakeLists.txt once the forms' archives exist.
# The build matrix runs it with gcc and clang in every build type; the
# sanitizer and coverage builds, which valgrind cannot trace, list it as
# skipped.
set(velkor_traced velkor::velkor)
set(velkor_trace_checks trace_writes)
foreach(form IN LISTS velkor_forms)
  list(APPEND velkor_traced velkor_${form})
  list(APPEND velkor_trace_checks trace_writes_${form})
endforeach()
# gcc builds also trace clang's -O2 build of each form
# (trace_writes_clang_<form>), so that the suite run with gcc sees both
# compilers' code; clang builds trace their own.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  foreach(form IN LISTS velkor_forms)
    list(APPEND velkor_traced ${CMAKE_CURRENT_BINARY_DIR}/trace/clang_${form}.o)
    list(APPEND velkor_trace_checks trace_writes_clang_${form})
  endforeach()
endif()
list(APPEND velkor_traced velkor_dropped_terminator)
list(APPEND velkor_trace_checks trace_writes_sees_dropped_terminator)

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
  velkor_skip_tests("${velkor_trace_reason}" ${velkor_trace_checks})
  return()
endif()
velkor_find_tool(VALGRIND valgrind valgrind ${velkor_trace_checks})
if(NOT VALGRIND)
  return()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(velkor_clang_checks ${velkor_trace_checks})
  list(FILTER velkor_clang_checks INCLUDE REGEX "^trace_writes_clang_")
  velkor_find_tool(VELKOR_TRACE_CLANG clang++ clang ${velkor_clang_checks})
  # A target has the build's one C++ compiler: clang compiles each form by
  # a command of its own, with the options velkor_add_library gives.
  foreach(form IN LISTS velkor_forms)
    string(TOUPPER ${form} macro)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/trace/clang_${form}.o)
    if(VELKOR_TRACE_CLANG)
      add_custom_command(OUTPUT ${object}
        COMMAND ${VELKOR_TRACE_CLANG} -std=c++20 -O2 ${velkor_library_options} -fPIC -fvisibility=hidden -DVELKOR_STATIC -DVELKOR_FORM=VELKOR_FORM_${macro}
                -I${PROJECT_SOURCE_DIR}/include -c ${PROJECT_SOURCE_DIR}/lib/velkor_strlset.cpp -o ${object}
        DEPENDS ${PROJECT_SOURCE_DIR}/lib/velkor_strlset.cpp ${PROJECT_SOURCE_DIR}/include/velkor.h
        COMMENT "Building the ${form} form with clang for its trace"
        VERBATIM)
    else()
      list(REMOVE_ITEM velkor_traced ${object})
      list(REMOVE_ITEM velkor_trace_checks trace_writes_clang_${form})
    endif()
  endforeach()
endif()

add_library(velkor_dropped_terminator STATIC ${CMAKE_CURRENT_LIST_DIR}/dropped_terminator.c)
target_include_directories(velkor_dropped_terminator PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(velkor_dropped_terminator PUBLIC VELKOR_STATIC)

foreach(library check IN ZIP_LISTS velkor_traced velkor_trace_checks)
  add_executable(${check} ${CMAKE_CURRENT_LIST_DIR}/trace_calls.c)
  set_target_properties(${check} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
  target_compile_options(${check} PRIVATE ${velkor_warnings})
  if(library MATCHES "\\.o$")
    target_sources(${check} PRIVATE ${library})
    target_include_directories(${check} PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_compile_definitions(${check} PRIVATE VELKOR_STATIC)
  else()
    target_link_libraries(${check} PRIVATE ${library})
  endif()
  add_test(NAME ${check}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/trace_writes.sh ${VALGRIND} $<TARGET_FILE:${check}>)
endforeach()
# That fault and no other: a single count after the calls it lists.
set_tests_properties(trace_writes_sees_dropped_terminator PROPERTIES PASS_REGULAR_EXPRESSION
  ": call [0-9]+ \\([^\n]*\n[^\n]*: never stored the terminator: [0-9]+ calls\n[^\n]*: FAILED: [0-9]+ of [0-9]+ calls")
