# SPDX-License-Identifier: MIT
# How the checks deal with what a machine lacks. A check that cannot run is
# never dropped: it is registered all the same, ctest reports it as skipped,
# and its output (ctest -V, or Testing/Temporary/LastTest.log) says why.
# With VELKOR_REQUIRE_CHECKS (as in CI) a missing tool stops configure
# instead, naming the Debian package that brings it.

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

# velkor_skip_tests(REASON NAME...): the same for each check named.
function(velkor_skip_tests reason)
  foreach(name IN LISTS ARGN)
    velkor_skip_test(${name} "${reason}")
  endforeach()
endfunction()

# velkor_add_program_test(NAME PROGRAM [ARG...]): runs one of this build's
# programs, through the emulator in a cross build; a cross build with none
# cannot run it, and lists it as skipped.
function(velkor_add_program_test name program)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    velkor_skip_test(${name}
      "cross build without an emulator (set VELKOR_CROSS_QEMU or CMAKE_CROSSCOMPILING_EMULATOR)")
  else()
    add_test(NAME ${name} COMMAND ${program} ${ARGN})
  endif()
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
