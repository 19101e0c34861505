# SPDX-License-Identifier: MIT
# Checks of the release artefacts that packaging/package.cmake writes to
# the build tree; the package preset runs them after its build.

# The packages as a user receives them: their files and control data; C
# and CMake programs, shared and static, built against their contents
# alone; and the source archive, in which the README's commands must work.
add_test(NAME package
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
          lib/${VELKOR_DEB_MULTIARCH} ${VELKOR_DEB_VERSION} ${CMAKE_C_COMPILER} ${CMAKE_GENERATOR})
set_tests_properties(package PROPERTIES TIMEOUT 3000)
# The whole upload, the source package included: no error, warning or
# pedantic tag that debian/ does not override with its reason. Info tags
# are shown too.
velkor_find_tool(LINTIAN lintian lintian package_lintian)
if(LINTIAN)
  add_test(NAME package_lintian
    COMMAND ${LINTIAN} --pedantic --display-info --fail-on error,warning,pedantic
            ${VELKOR_DEB_UPLOAD}/${PROJECT_NAME}_${VELKOR_DEB_VERSION}_${VELKOR_DEB_ARCH}.changes)
endif()
# Every compile and link in dpkg-buildpackage's log, the suite's
# included, has Debian's hardening flags, and shows them.
velkor_check(package_blhc TOOLS BLHC blhc blhc
  COMMAND @BLHC@ --line-numbers ${VELKOR_DEB_UPLOAD}/build.log)
# debian/tests against the built packages, which autopkgtest installs on
# this machine, in overlays of a mount namespace of its own: root only.
execute_process(COMMAND id -u OUTPUT_VARIABLE velkor_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
velkor_check(package_autopkgtest
  UNLESS "NOT velkor_uid STREQUAL 0" "autopkgtest installs the packages, in a mount namespace of its own: run as root"
  TOOLS AUTOPKGTEST autopkgtest autopkgtest UNSHARE unshare util-linux
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/autopkgtest_test.sh @AUTOPKGTEST@ @UNSHARE@ ${VELKOR_DEB_UPLOAD}
  PROPERTIES TIMEOUT 600)
# The same bytes as this build's from builds of the commit in a clone on
# another filesystem, from its source archive and by dpkg-buildpackage in
# a checkout, and every member dated by it and owned by root.
set(velkor_needs_commit "VELKOR_SOURCE_KIND STREQUAL archive"
    "an unpacked source archive: the check builds clones of the git commit")
velkor_check(package_reproducible UNLESS ${velkor_needs_commit}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/reproducible_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
  PROPERTIES TIMEOUT 1200)
# The source archive holds the commit's tracked files and its time, and
# nothing else.
velkor_check(package_source_archive UNLESS ${velkor_needs_commit}
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/source_archive_test.sh ${PROJECT_SOURCE_DIR}
  PROPERTIES TIMEOUT 600)
set_property(TEST package package_lintian package_blhc package_autopkgtest package_reproducible package_source_archive
             APPEND PROPERTY LABELS package)
