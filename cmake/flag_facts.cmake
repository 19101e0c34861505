# SPDX-License-Identifier: MIT
# velkor_flag_facts(VAR FLAGS [MSVC] [OPTIONS LIST]): the definitions that
# tell lib/compiler.h what a build's compiler flags ask and its compiler
# does not predefine: -Og (VELKOR_OPTIMIZE_DEBUG), whose macros are -O1's;
# without it a build is still right, its form only less suited. With MSVC, the flags are cl.exe's,
# which predefines nothing of its optimisation: /O2 and /Ox
# (VELKOR_OPTIMIZE_SPEED), /O1 (VELKOR_OPTIMIZE_SIZE), /Od nothing. As with
# the compiler, the last flag of each kind counts.
# OPTIONS are the options that come after FLAGS on the compiler's command
# line, such as a parent's add_compile_options, as a generator expression
# evaluated for the target compiled.
# As a script, cmake -DFLAGS=... [-DSTYLE=MSVC] -P flag_facts.cmake prints
# the facts of FLAGS as -D options on one line, for the checks that
# compile the source by hand.
# velkor_flag_is(VAR FLAGS KIND IS): VAR is 1 where the last of FLAGS that
# matches KIND also matches IS, else 0.
function(velkor_flag_is var flags kind is)
  string(REGEX MATCHALL "(^| )${kind}( |$)" matches " ${flags} ")
  list(POP_BACK matches last)
  if(last MATCHES "${is}")
    set(${var} 1 PARENT_SCOPE)
  else()
    set(${var} 0 PARENT_SCOPE)
  endif()
endfunction()

function(velkor_flag_facts var flags)
  cmake_parse_arguments(PARSE_ARGV 2 arg "MSVC" "OPTIONS" "")
  set(facts "")
  if(arg_MSVC)
    # cl.exe takes its options with - or /.
    velkor_flag_is(speed "${flags}" "[-/]O[12xd]" "O[2x]")
    velkor_flag_is(size "${flags}" "[-/]O[12xd]" "O1")
    if(speed)
      list(APPEND facts VELKOR_OPTIMIZE_SPEED)
    elseif(size)
      list(APPEND facts VELKOR_OPTIMIZE_SIZE)
    endif()
    set(${var} ${facts} PARENT_SCOPE)
    return()
  endif()
  velkor_flag_is(debug "${flags}" "-O[^ ]*" "-Og")
  if(DEFINED arg_OPTIONS)
    set(options "${arg_OPTIONS}")
    set(debug "$<OR:${debug},$<IN_LIST:-Og,${options}>>")
    set(facts "$<${debug}:VELKOR_OPTIMIZE_DEBUG>")
  else()
    if(debug)
      list(APPEND facts VELKOR_OPTIMIZE_DEBUG)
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
