# SPDX-License-Identifier: MIT
# velkor_flag_facts(VAR FLAGS): the definitions that tell lib/forms.h what
# a build's compiler flags ask and its compiler does not predefine: -Og
# (VELKOR_OPTIMIZE_DEBUG), whose macros are -O1's, and -mstrict-align
# (VELKOR_STRICT_ALIGN), under which gcc 12 still predefines
# __ARM_FEATURE_UNALIGNED. As with the compiler, the last flag of each
# kind counts.
# As a script, cmake -DFLAGS=... -P flag_facts.cmake prints them as -D
# options on one line, for the checks that compile the source by hand.
function(velkor_flag_facts var flags)
  set(facts "")
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${flags}")
  list(POP_BACK levels level)
  if(level MATCHES "-Og$")
    list(APPEND facts VELKOR_OPTIMIZE_DEBUG)
  endif()
  string(REGEX MATCHALL "(^| )-m(no-)?strict-align( |$)" alignments " ${flags} ")
  list(POP_BACK alignments alignment)
  if(alignment MATCHES "-mstrict-align")
    list(APPEND facts VELKOR_STRICT_ALIGN)
  endif()
  set(${var} ${facts} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velkor_flag_facts(facts "${FLAGS}")
  list(TRANSFORM facts PREPEND -D)
  string(JOIN " " line ${facts})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
endif()
