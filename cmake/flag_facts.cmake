# SPDX-License-Identifier: MIT
# velkor_flag_facts(VAR FLAGS [MSVC] [OPTIONS LIST]): the definitions that
# tell lib/compiler.h what a build's compiler flags ask and its compiler
# does not predefine: -Og (VELKOR_OPTIMIZE_DEBUG), whose macros are -O1's,
# and -mstrict-align (VELKOR_STRICT_ALIGN), under which gcc 12 still
# predefines __ARM_FEATURE_UNALIGNED. With MSVC, the flags are cl.exe's,
# which predefines nothing of its optimisation: /O2 and /Ox
# (VELKOR_OPTIMIZE_SPEED), /O1 (VELKOR_OPTIMIZE_SIZE), /Od nothing. As with
# the compiler, the last flag of each kind counts.
# OPTIONS are the options that come after FLAGS on the compiler's command
# line, such as a parent's add_compile_options, as a generator expression
# evaluated for the target compiled; an -mstrict-align among them is
# strict whatever comes after it, the safe reading.
# As a script, cmake -DFLAGS=... [-DSTYLE=MSVC] -P flag_facts.cmake prints
# the facts of FLAGS as -D options on one line, for the checks that
# compile the source by hand.
function(velkor_flag_facts var flags)
  cmake_parse_arguments(PARSE_ARGV 2 arg "MSVC" "OPTIONS" "")
  set(facts "")
  if(arg_MSVC)
    # cl.exe takes its options with - or /.
    string(REGEX MATCHALL "(^| )[-/]O[12xd]( |$)" levels " ${flags} ")
    list(POP_BACK levels level)
    if(level MATCHES "O[2x]")
      list(APPEND facts VELKOR_OPTIMIZE_SPEED)
    elseif(level MATCHES "O1")
      list(APPEND facts VELKOR_OPTIMIZE_SIZE)
    endif()
    set(${var} ${facts} PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${flags}")
  list(POP_BACK levels level)
  set(debug 0)
  if(level MATCHES "-Og$")
    set(debug 1)
  endif()
  string(REGEX MATCHALL "(^| )-m(no-)?strict-align( |$)" alignments " ${flags} ")
  list(POP_BACK alignments alignment)
  set(strict 0)
  if(alignment MATCHES "-mstrict-align")
    set(strict 1)
  endif()
  if(DEFINED arg_OPTIONS)
    set(options "${arg_OPTIONS}")
    set(debug "$<OR:${debug},$<IN_LIST:-Og,${options}>>")
    set(strict "$<OR:$<IN_LIST:-mstrict-align,${options}>,$<AND:${strict},$<NOT:$<IN_LIST:-mno-strict-align,${options}>>>>")
    set(facts "$<${debug}:VELKOR_OPTIMIZE_DEBUG>" "$<${strict}:VELKOR_STRICT_ALIGN>")
  else()
    if(debug)
      list(APPEND facts VELKOR_OPTIMIZE_DEBUG)
    endif()
    if(strict)
      list(APPEND facts VELKOR_STRICT_ALIGN)
    endif()
  endif()
  set(${var} ${facts} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(STYLE STREQUAL "MSVC")
    velkor_flag_facts(facts "${FLAGS}" MSVC)
  else()
    velkor_flag_facts(facts "${FLAGS}")
  endif()
  list(TRANSFORM facts PREPEND -D)
  string(JOIN " " line ${facts})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${line}")
endif()
