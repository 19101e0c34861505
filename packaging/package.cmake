# SPDX-License-Identifier: MIT
# The release artefacts, written to the build tree beside SHA256SUMS: the
# source archive velkor-<version>.tar.gz (source_archive.cmake), from a git
# checkout or from the unpacked source archive, and the Debian packages,
# which dpkg-buildpackage builds from debian/ in a copy of that archive
# (debs.cmake). Every build of one commit gives the same bytes: every time
# in them is the commit's (in the packages, SOURCE_DATE_EPOCH when it is
# set), every owner root. See the package preset.
# Without these the artefacts cannot be written at all.
foreach(tool gzip:gzip tar:tar dpkg-architecture:dpkg-dev dpkg-buildpackage:dpkg-dev
             dpkg-checkbuilddeps:dpkg-dev dpkg-parsechangelog:dpkg-dev)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 program)
  list(GET tool 1 package)
  string(TOUPPER ${program} var)
  string(REPLACE "-" "_" var ${var})
  find_program(${var} ${program})
  if(NOT ${var})
    message(FATAL_ERROR "velkor: ${program} not found; install Debian's ${package} to build the packages")
  endif()
endforeach()
# They are made from a commit: its time dates them, its tracked files are
# the source archive. A checkout needs git; an unpacked archive does not.
find_program(GIT git)
include(${CMAKE_CURRENT_LIST_DIR}/source.cmake)
velkor_source(${PROJECT_SOURCE_DIR} "${GIT}" VELKOR_SOURCE_KIND velkor_commit_time)

# dpkg-buildpackage would stop only after the source archive; configure
# names the missing Build-Depends of debian/control (debhelper among them)
# at once. DEB_BUILD_PROFILES, which both read, may leave some out.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/control ${PROJECT_SOURCE_DIR}/debian/changelog)
execute_process(COMMAND ${DPKG_CHECKBUILDDEPS} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                RESULT_VARIABLE status ERROR_VARIABLE unmet ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velkor: ${unmet}\n(apt-get build-dep ./ installs them, as root)")
endif()

foreach(query HOST_ARCH:VELKOR_DEB_ARCH HOST_MULTIARCH:VELKOR_DEB_MULTIARCH)
  string(REPLACE ":" ";" query ${query})
  list(GET query 0 name)
  list(GET query 1 var)
  execute_process(COMMAND ${DPKG_ARCHITECTURE} -qDEB_${name}
                  OUTPUT_VARIABLE ${var} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT ${var} MATCHES "^[a-z0-9_-]+$")
    message(FATAL_ERROR "velkor: dpkg-architecture gives \"${${var}}\" as DEB_${name}")
  endif()
endforeach()
# The packages' version: the header's, with the Debian revision that the
# latest entry of debian/changelog adds.
execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Version
                OUTPUT_VARIABLE VELKOR_DEB_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT VELKOR_DEB_VERSION MATCHES "^([0-9.]+)-[0-9A-Za-z.+~]+$" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "velkor: debian/changelog's version is \"${VELKOR_DEB_VERSION}\", not "
                      "${PROJECT_VERSION}-<revision>; a release adds its entry (dch -v ${PROJECT_VERSION}-1)")
endif()

# Both written again by every build: HEAD may have moved.
set(VELKOR_SOURCE_ARCHIVE ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}.tar.gz)
add_custom_target(velkor_source_archive ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DPREFIX=${PROJECT_NAME}-${PROJECT_VERSION} -DARCHIVE=${VELKOR_SOURCE_ARCHIVE}
          -DGIT=${GIT} -DTAR=${TAR} -DGZIP=${GZIP} -P ${CMAKE_CURRENT_LIST_DIR}/source_archive.cmake
  BYPRODUCTS ${VELKOR_SOURCE_ARCHIVE}
  VERBATIM)
# The upload (the .changes file, the source package and the .debs) goes
# to debian/ of the build tree, the .debs also beside the archive.
set(VELKOR_DEB_UPLOAD ${PROJECT_BINARY_DIR}/debian)
add_custom_target(velkor_debs ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
          -DUPLOAD_DIR=${VELKOR_DEB_UPLOAD} -DARCHIVE=${VELKOR_SOURCE_ARCHIVE}
          -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION} -DGIT=${GIT} -DTAR=${TAR}
          -DDPKG_BUILDPACKAGE=${DPKG_BUILDPACKAGE} -P ${CMAKE_CURRENT_LIST_DIR}/debs.cmake
  VERBATIM)
add_dependencies(velkor_debs velkor_source_archive)
