# SPDX-License-Identifier: MIT
# velkor_source(SOURCE_DIR GIT KIND_VAR TIME_VAR): what the packages are
# made from, read by the configure, the source archive's step and the
# packages' step alike. KIND is "archive" for an unpacked source archive,
# whose packaging/commit.cmake git archive has given the commit's time, or
# "checkout" for the top of a git checkout, whose HEAD is the commit (GIT
# is then needed); TIME is the commit's time in seconds.
function(velkor_source source git kind_var time_var)
  include(${source}/packaging/commit.cmake)
  if(velkor_archived_commit_time MATCHES "^[0-9]+$")
    set(${kind_var} archive PARENT_SCOPE)
    set(${time_var} ${velkor_archived_commit_time} PARENT_SCOPE)
    return()
  endif()
  if(NOT git)
    message(FATAL_ERROR "velkor: git not found; install Debian's git to build the packages from a checkout")
  endif()
  execute_process(COMMAND ${git} -C ${source} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  file(REAL_PATH ${source} real)
  if(NOT status EQUAL 0 OR NOT top STREQUAL real)
    message(FATAL_ERROR "velkor: ${source} is neither the top of a git checkout nor an unpacked "
            "source archive; the packages and the source archive are made from a commit")
  endif()
  execute_process(COMMAND ${git} -C ${source} log -1 --format=%ct HEAD
                  OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "velkor: git gives \"${time}\" as the time of HEAD in ${source}")
  endif()
  set(${kind_var} checkout PARENT_SCOPE)
  set(${time_var} ${time} PARENT_SCOPE)
endfunction()
