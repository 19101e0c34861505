# SPDX-License-Identifier: MIT
# cpack's post-build step. Each Debian package is unpacked with its control
# files and built again by dpkg-deb, for what cpack of CMake 3.25 does not
# give:
# - "Multi-Arch: same" (co-installable for several architectures; every
#   file that two architectures share is the same), a field cpack cannot
#   write;
# - the same bytes from every build of a commit: cpack dates members by
#   the clock unless SOURCE_DATE_EPOCH is in its environment, and takes
#   folder modes from the umask. Here every member is dated
#   SOURCE_DATE_EPOCH, the commit's time unless it is set (dpkg-deb dates
#   the ar members by it too), modes are 0644 or 0755, owners root.
# Then SHA256SUMS lists the packages and the source archive.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND ${CPACK_VELKOR_GIT} -C ${CPACK_VELKOR_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "velkor: SOURCE_DATE_EPOCH is \"${epoch}\", not a number of seconds")
endif()

set(artefacts "")
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/repack)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${CPACK_VELKOR_DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "(^|\n)Multi-Arch: [^\n]*" "" control "${control}")
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND chmod -R u=rwX,go=rX ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${tree} -exec touch --no-dereference --date=@${epoch} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CPACK_VELKOR_DPKG_DEB} --root-owner-group --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
  list(APPEND artefacts ${deb})
endforeach()

list(APPEND artefacts ${CPACK_VELKOR_SOURCE_ARCHIVE})
set(sums "")
foreach(file IN LISTS artefacts)
  file(SHA256 ${file} sum)
  get_filename_component(name ${file} NAME)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
