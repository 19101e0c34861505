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
#   the ar members by it too), modes are 0644 or 0755, owners root;
# - an Installed-Size that every filesystem gives: cpack's counts disk
#   blocks, which differ between ext4 and tmpfs.
# Then SHA256SUMS lists the packages and the source archive.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  include(${CPACK_VELKOR_SOURCE_MODULE})
  velkor_source(${CPACK_VELKOR_SOURCE_DIR} "${CPACK_VELKOR_GIT}" kind epoch)
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "velkor: SOURCE_DATE_EPOCH is \"${epoch}\", not a number of seconds")
endif()

# A folder's symbolic link is one entry, as find sees it (a function keeps
# the policies of its definition).
cmake_policy(SET CMP0009 NEW)
# installed_size(TREE VAR): the KiB that the files under TREE take, counted
# as dpkg-gencontrol counts them: each file and symbolic link its size
# rounded up to a KiB, every other entry, TREE itself included, one KiB.
# The control files in TREE/DEBIAN are not installed, so not counted.
function(installed_size tree var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  set(kib 1)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    elseif(IS_SYMLINK ${tree}/${entry})
      file(READ_SYMLINK ${tree}/${entry} target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY ${tree}/${entry})
      math(EXPR kib "${kib} + 1")
      continue()
    else()
      file(SIZE ${tree}/${entry} bytes)
    endif()
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endforeach()
  set(${var} ${kib} PARENT_SCOPE)
endfunction()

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
  if(NOT control MATCHES "\nInstalled-Size: [0-9]+\n")
    message(FATAL_ERROR "velkor: ${deb} has no Installed-Size field")
  endif()
  installed_size(${tree} kib)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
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
