# SPDX-License-Identifier: MIT
# For the toolchain files: each program a toolchain needs, found by its
# full path, and the Debian packages of those that are missing, named
# together so that one apt-get install brings them all.

# velkor_need(VAR PROGRAM PACKAGE [find_program options...]): VAR is
# PROGRAM's full path; where it is missing, PACKAGE is noted.
function(velkor_need var program package)
  find_program(velkor_need_path ${program} ${ARGN} NO_CACHE)
  if(velkor_need_path)
    set(${var} ${velkor_need_path} PARENT_SCOPE)
  else()
    set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PACKAGES ${package})
    set_property(GLOBAL APPEND PROPERTY VELKOR_MISSING_PROGRAMS ${program})
  endif()
endfunction()

# velkor_needs_met(TOOLCHAIN): stops where a program is missing, naming
# every package noted. Run as cmake -DVELKOR_NEEDS_REPORT=ON -P TOOLCHAIN,
# a toolchain file prints the missing packages on one line instead, for
# another's configure to name (toolchains/mingw-w64.cmake).
function(velkor_needs_met toolchain)
  get_property(packages GLOBAL PROPERTY VELKOR_MISSING_PACKAGES)
  get_property(programs GLOBAL PROPERTY VELKOR_MISSING_PROGRAMS)
  if(VELKOR_NEEDS_REPORT)
    message(STATUS "missing packages: ${packages}")
  elseif(packages)
    list(REMOVE_DUPLICATES packages)
    list(JOIN packages " " packages)
    list(JOIN programs ", " programs)
    message(FATAL_ERROR "velkor: ${toolchain} needs ${programs}: not found; "
                        "install Debian's ${packages} (apt-get install ${packages})")
  endif()
endfunction()
