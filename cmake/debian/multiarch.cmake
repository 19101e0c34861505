# SPDX-License-Identifier: MIT
# cpack's post-build step: marks each Debian package "Multi-Arch: same"
# (co-installable for several architectures; every file that two
# architectures share is the same), a field that cpack of CMake 3.25
# cannot write. Each package is unpacked with its control files and built
# again by dpkg-deb.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/multiarch)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${CPACK_VELKOR_DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "(^|\n)Multi-Arch: [^\n]*" "" control "${control}")
  string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n" control "${control}")
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND ${CPACK_VELKOR_DPKG_DEB} --root-owner-group --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
