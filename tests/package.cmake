# SPDX-License-Identifier: MIT
# Checks of the release artefacts that packaging/package.cmake writes to
# the build tree; the package preset runs them after cpack.

# The packages as a user receives them: C and CMake programs, shared and
# static, built against their contents alone; and the source archive, in
# which the README's commands must work.
add_test(NAME package
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
          ${CMAKE_INSTALL_LIBDIR} ${CMAKE_C_COMPILER} ${CMAKE_GENERATOR})
set_tests_properties(package PROPERTIES TIMEOUT 3000)
velkor_find_tool(LINTIAN lintian lintian package_lintian)
if(LINTIAN)
  set(velkor_deb_suffix ${PROJECT_VERSION}_${VELKOR_DEB_ARCH}.deb)
  add_test(NAME package_lintian
    COMMAND ${LINTIAN} --fail-on error,warning --display-level >=warning
            ${PROJECT_BINARY_DIR}/libvelkor1_${velkor_deb_suffix}
            ${PROJECT_BINARY_DIR}/libvelkor-dev_${velkor_deb_suffix})
endif()
# The same bytes from builds of the commit on two filesystems and from its
# source archive, and every member dated by it and owned by root.
set(velkor_needs_commit "VELKOR_SOURCE_KIND STREQUAL archive"
    "an unpacked source archive: the check builds clones of the git commit")
velkor_check(package_reproducible UNLESS ${velkor_needs_commit}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/reproducible_test.sh ${PROJECT_SOURCE_DIR}
          ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER}
  PROPERTIES TIMEOUT 900)
# The source archive holds the commit's tracked files and its time, and
# nothing else.
velkor_check(package_source_archive UNLESS ${velkor_needs_commit}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/source_archive_test.sh ${PROJECT_SOURCE_DIR}
  PROPERTIES TIMEOUT 600)
set_property(TEST package package_lintian package_reproducible package_source_archive
             APPEND PROPERTY LABELS package)
